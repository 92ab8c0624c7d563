#pragma once

#include "models/platform_catalogue.h"

#include <QList>
#include <QWidget>

class EntryFade;
class PlainText;
class PlatformChip;
class PlatformFamilyCard;

// Columns of the family grid for the width available: 1 below 400, 2 below
// 600, 3 from 600 up.
int platformGridColumns(int width);

// The five platform families as cards in a responsive grid, one chip per
// platform. Pressing a chip adds or removes its id in the caller's list,
// which must outlive the selector. The cards are built once from the list's
// contents at construction; later outside changes show in a new selector.
class PlatformSelector : public QWidget
{
    Q_OBJECT

public:
    explicit PlatformSelector(QList<int> *platformIds, QWidget *parent = nullptr);

    // Flips the chip's entry; appends its id when now selected and missing,
    // removes the first occurrence when now deselected.
    void togglePlatform(PlatformChip *chip);

    int columnCount() const { return m_columns; }
    const QList<PlatformFamilyCard *> &cards() const { return m_cards; }
    PlatformChip *chip(int platformId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void platformsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void layoutContent();
    int headerHeight(int width) const;
    // Lays the grid out (when apply) and gives its height.
    int gridHeight(int width, bool apply);

    QList<int> *m_platformIds;
    PlainText *m_heading;
    PlainText *m_subtitle;
    QList<PlatformFamilyCard *> m_cards;
    EntryFade *m_headerFade;
    EntryFade *m_gridFade;
    int m_columns = 1;
    int m_ruleY = 0;
};
