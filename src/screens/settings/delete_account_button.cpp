/*
 * Opens the account deletion dialog as a modal from a red text button and keeps a weak pointer to
 * it.
 */
#include "screens/settings/delete_account_button.h"

#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/settings/delete_account_dialog.h"

namespace {

constexpr QRgb buttonRed = 0xFFFF5252;

} // namespace

DeleteAccountButton::DeleteAccountButton(const SettingsPageContext &context, QWidget *parent)
    : LinkButton(appTexts().profile().userPage().deleteAccount(), style::plainTextButtonStyle, parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("delete_account_button"));
    setTextColour(QColor(buttonRed));
    setTextFont(style::bodyFont(style::fontSize::body, QFont::Medium));
    connect(this, &QAbstractButton::clicked, this, [this] { openDialog(); });
    followLanguage(this, [this] { setLabel(appTexts().profile().userPage().deleteAccount()); });
}

void DeleteAccountButton::openDialog()
{
    // QPointer turns null when the dialog is destroyed, so clicks do nothing while one exists and
    // the next click after that builds a fresh dialog with an empty password.
    if (m_dialog)
        return;
    m_dialog = new DeleteAccountDialog(m_context);
    OverlayHost::of(this).openModal(m_dialog);
}
