#include "ListBox.h"

#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    explicit FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), Height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), Height};
    }

private:
    int Height = 0;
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
