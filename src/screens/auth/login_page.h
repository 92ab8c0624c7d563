#pragma once

#include "screens/auth/auth_page_context.h"

#include <QWidget>

class AnimatedTitle;
class AuthCard;
class BrandPanel;
class LinkButton;
class LoginForm;
class PlainText;
class QVBoxLayout;

// The sign-in page: the title, the sign-in form, the way to password
// recovery and the way to sign-up. In a wide window it sits in the card,
// next to the brand panel.
class LoginPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoginPage(const AuthPageContext &context, QWidget *parent = nullptr);

    bool wide() const { return m_wide; }
    LoginForm *form() const { return m_form; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void setWide(bool wide);

    AuthPageContext m_context;
    AuthCard *m_card;
    BrandPanel *m_brand;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QWidget *m_topSpace;
    AnimatedTitle *m_title;
    LoginForm *m_form;
    LinkButton *m_forgot;
    PlainText *m_noAccount;
    LinkButton *m_registerLink;
    bool m_wide = true;
};
