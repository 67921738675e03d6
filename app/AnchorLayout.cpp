#include "AnchorLayout.h"

#include <QWidget>

#include <algorithm>

namespace skorvalin::app {

AnchorLayout::AnchorLayout(QSize designSize, QWidget* parent) : QLayout(parent), DesignSize(designSize) {}

AnchorLayout::~AnchorLayout()
{
    for (const Anchored& anchored : Items)
        delete anchored.Item;
}

void AnchorLayout::AddWidget(QWidget* widget, QRect designGeometry, Qt::Edges anchors)
{
    addChildWidget(widget);
    Items.push_back({new QWidgetItem(widget), designGeometry, anchors});
    invalidate();
}

void AnchorLayout::addItem(QLayoutItem* item)
{
    Items.push_back({item, QRect(QPoint(0, 0), item->sizeHint()), Qt::LeftEdge | Qt::TopEdge});
}

QLayoutItem* AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? Items[std::size_t(index)].Item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = Items[std::size_t(index)].Item;
    Items.erase(Items.begin() + index);
    return item;
}

int AnchorLayout::count() const { return int(Items.size()); }

QSize AnchorLayout::sizeHint() const { return DesignSize; }

// Like the designed window it may shrink to nothing; its children are clipped.
QSize AnchorLayout::minimumSize() const { return {0, 0}; }

void AnchorLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int grownWidth = rect.width() - DesignSize.width();
    const int grownHeight = rect.height() - DesignSize.height();
    // Along one axis: an item anchored at both ends stretches, one anchored
    // only at the far end moves, and any other keeps its near-edge distance.
    auto place = [](int position, int size, bool nearAnchored, bool farAnchored, int grown) {
        if (farAnchored && nearAnchored)
            size += grown;
        else if (farAnchored)
            position += grown;
        return std::pair{position, std::max(size, 0)};
    };
    for (const Anchored& anchored : Items) {
        const auto [x, width] = place(anchored.Design.x(), anchored.Design.width(),
                                      anchored.Anchors & Qt::LeftEdge, anchored.Anchors & Qt::RightEdge,
                                      grownWidth);
        const auto [y, height] = place(anchored.Design.y(), anchored.Design.height(),
                                       anchored.Anchors & Qt::TopEdge, anchored.Anchors & Qt::BottomEdge,
                                       grownHeight);
        const QRect geometry(rect.x() + x, rect.y() + y, width, height);
        // A widget item would fit a fixed-height button to its size hint and
        // centre it; anchoring decides the size here, so place widgets directly.
        if (QWidget* widget = anchored.Item->widget())
            widget->setGeometry(geometry);
        else
            anchored.Item->setGeometry(geometry);
    }
}

}  // namespace skorvalin::app
