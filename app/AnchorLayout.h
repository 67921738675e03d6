#pragma once

#include <QLayout>
#include <QRect>

#include <vector>

namespace skorvalin::app {

// Places each widget at a designed rectangle and keeps the distance from each
// anchored edge to the same edge of the parent: a widget anchored left and
// right stretches with the parent's width, one anchored top and bottom with
// its height. Hidden widgets keep their place; nothing flows around them.
class AnchorLayout : public QLayout {
public:
    explicit AnchorLayout(QSize designSize, QWidget* parent = nullptr);
    ~AnchorLayout() override;

    void AddWidget(QWidget* widget, QRect designGeometry, Qt::Edges anchors);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Anchored {
        QLayoutItem* Item = nullptr;
        QRect Design;
        Qt::Edges Anchors;
    };

    QSize DesignSize;
    std::vector<Anchored> Items;
};

}  // namespace skorvalin::app
