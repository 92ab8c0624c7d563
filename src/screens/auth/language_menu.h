#pragma once

#include "i18n/app_locale.h"

#include <QWidget>

#include <functional>

class IconButton;
class QMenu;

// Where the menu opens, all three in global coordinates: under the button and
// right-aligned with it, inside the window (above the button when it would
// pass the window's bottom).
QPoint languageMenuPosition(const QRect &button, const QSize &menu, const QRect &window);

// The globe button of the welcome page and its menu of languages (Spanish,
// then English). A choice holds until the device language is applied again;
// it is not stored.
class LanguageMenu : public QWidget
{
    Q_OBJECT

public:
    using LanguageSetter = std::function<void(AppLocale language)>;

    // Without a setter the choice goes to the process-wide language settings.
    explicit LanguageMenu(QWidget *parent = nullptr, LanguageSetter setter = {});

    IconButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }
    void choose(AppLocale language);

private:
    void retranslate();
    void open();

    IconButton *m_button;
    QMenu *m_menu;
    LanguageSetter m_setter;
};
