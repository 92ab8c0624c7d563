#pragma once

#include "screens/auth/auth_page_context.h"

#include <QWidget>

class LanguageMenu;
class LinkButton;
class PlainText;
class RotatingLogo;

// The first page of a signed-out user: the turning logo, the brand, the
// pitch and the ways in (sign in, sign up), with the language menu in the
// top-right corner. Windows wider than 800 get the wide layout.
class WelcomePage : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomePage(AuthNavigation navigation, QWidget *parent = nullptr);

    bool wide() const { return m_wide; }
    LanguageMenu *languageMenu() const { return m_languageMenu; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void applyLayout(bool wide);

    AuthNavigation m_navigation;
    RotatingLogo *m_logo;
    PlainText *m_brand;
    PlainText *m_title;
    PlainText *m_subtitle;
    LinkButton *m_login;
    LinkButton *m_register;
    LanguageMenu *m_languageMenu;
    QWidget *m_content;
    bool m_wide = false;
    bool m_laidOut = false;
};
