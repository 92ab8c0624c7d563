#pragma once

#include "screens/settings/settings_context.h"

#include <QList>
#include <QWidget>

class SettingsCard;
class SettingsHeader;

// The settings menu: its header and one card per settings page, two cards to a
// row whatever the width. A card opens its page on top of the menu, so going
// back returns here.
class SettingsMenu : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsMenu(SettingsNavigation navigation, QWidget *parent = nullptr);

    const QList<SettingsCard *> &cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void layoutCards(int width);

    SettingsNavigation m_navigation;
    SettingsHeader *m_header;
    QList<SettingsCard *> m_cards;
};
