#include "ListBox.h"

#include <QHash>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace skorvalin::app {

namespace {

// The list lays out every line each time a line is added, and measures each
// line it paints; measuring shapes the whole text. So each text's width is
// measured once and kept for as long as the font and style stay the same:
// adding a line to a long log costs a lookup per line instead of a shaping.
// The lines are plain text, so the text alone decides the width.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    explicit FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), Height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (option.font != MeasuredFont || style != MeasuredStyle) {
            Widths.clear();
            MeasuredFont = option.font;
            MeasuredStyle = style;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        auto width = Widths.constFind(text);
        if (width == Widths.cend())
            width = Widths.insert(text, QStyledItemDelegate::sizeHint(option, index).width());
        return {*width, Height};
    }

private:
    int Height = 0;
    mutable QHash<QString, int> Widths;
    mutable QFont MeasuredFont;
    mutable const QStyle* MeasuredStyle = nullptr;
};

}  // namespace

void SetUpListBox(QListWidget& list, int itemHeight)
{
    list.setSortingEnabled(false);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes would take every line to be as wide as the first, and the
    // scroll range would end short of a longer line further down.
    list.setUniformItemSizes(false);
    list.setTextElideMode(Qt::ElideNone);
    list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setItemDelegate(new FixedHeightDelegate(itemHeight, &list));
}

QListWidget* NewListBox(int itemHeight, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    SetUpListBox(*list, itemHeight);
    return list;
}

QString PlainToolTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpacePre); }

}  // namespace skorvalin::app
