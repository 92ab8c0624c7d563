#pragma once

#include "screens/auth/auth_page_context.h"
#include "services/register_request.h"

#include <QWidget>

class AuthCard;
class BrandPanel;
class IconButton;
class QVBoxLayout;
class RegisterForm;
class RegisterPlatformsStep;
class TwoPagePager;

// True once the sign-up account step's check has passed and not been undone
// since. One flag for the process.
bool accountStepPassed();
void setAccountStepPassed(bool passed);

// Sign-up in two steps on one page: the account data, then the platforms.
// Both steps share one request, made new with the page.
class RegisterPage : public QWidget
{
    Q_OBJECT

public:
    explicit RegisterPage(const AuthPageContext &context, QWidget *parent = nullptr);
    ~RegisterPage() override;

    bool wide() const { return m_wide; }
    const RegisterRequest &request() const { return m_request; }
    TwoPagePager *pager() const { return m_pager; }
    IconButton *stepBackButton() const { return m_back; }
    RegisterForm *form() const { return m_form; }
    RegisterPlatformsStep *platformsStep() const { return m_platforms; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setWide(bool wide);
    void retranslate();
    void backToAccount();

    AuthPageContext m_context;
    RegisterRequest m_request;
    AuthCard *m_card;
    BrandPanel *m_brand;
    QVBoxLayout *m_formColumn;
    QWidget *m_topSpace;
    QVBoxLayout *m_platformColumn;
    IconButton *m_back;
    RegisterForm *m_form;
    RegisterPlatformsStep *m_platforms;
    TwoPagePager *m_pager;
    bool m_wide = true;
};
