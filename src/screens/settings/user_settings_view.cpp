/*
 * Shows one of three stacked pages, chosen by the state of the SettingsProfileBloc: a spinner, a
 * failure with a retry button, or the profile content. The constructor builds the first two,
 * subscribes to the bloc and asks for the profile; onState() then does the switching. The content
 * is built on the first loaded state and kept from then on, so later loads or failures do not
 * replace what the user is editing. Texts that depend on the language or on the kind of failure
 * are set in retranslate().
 */
#include "screens/settings/user_settings_view.h"

#include "blocs/profile/user_profile_bloc.h"
#include "blocs/settings/profile_image_uploader.h"
#include "blocs/settings/settings_profile_bloc.h"
#include "components/animation/spinner.h"
#include "components/buttons/bordered_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "screens/settings/avatar_editor.h"
#include "screens/settings/delete_account_button.h"
#include "screens/settings/profile_form.h"
#include "screens/settings/settings_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int avatarSide = 150;
// Laid out as 0xAARRGGBB: opaque, with red 209, green 163 and blue 255.
constexpr QRgb usernameColour = 0xFFD1A3FF;

// Word wrap is on for all these labels, so a long name or message grows downwards instead of
// widening the view.
PlainText *text(const QString &value, const QFont &font, const QColor &colour, QWidget *parent,
                Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new PlainText(value, parent);
    label->setTextFont(font);
    label->setColour(colour);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

// An icon glyph as a label, for the failure view.
QLabel *iconLabel(AppIcon icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is drawn once for the label's device pixel ratio at this moment, so that the
    // glyph is sharp on a scaled display.
    label->setPixmap(
        iconPixmap(icon, size, style::withOpacity(style::colour::white, 0.54), label->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The bloc, the stack and both fixed pages are children of the view and are deleted with it. The
// uploader is only passed on to the avatar editor and stays the caller's.
UserSettingsView::UserSettingsView(const SettingsPageContext &context, ProfileImageUploader *uploader, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_uploader(uploader)
    , m_bloc(new SettingsProfileBloc(context.users, context.profile, this))
    , m_stack(new QStackedLayout(this))
    , m_loading(new QWidget(this))
    , m_failed(new QWidget(this))
{
    setObjectName(QStringLiteral("user_settings_view"));
    m_loading->setObjectName(QStringLiteral("user_settings_loading"));
    auto *spinner = new Spinner(m_loading);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    // Equal stretches above and below keep the spinner in the middle at any height.
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);

    m_failed->setObjectName(QStringLiteral("user_settings_failed"));
    // Title and button start without text; retranslate() fills them in below, which is why it has
    // to run after both exist.
    m_failedTitle = text({}, style::bodyFont(18, QFont::DemiBold), Qt::white, m_failed, Qt::AlignHCenter);
    m_failedTitle->setObjectName(QStringLiteral("user_settings_error"));
    m_retry = new BorderedButton({}, m_failed);
    m_retry->setObjectName(QStringLiteral("user_settings_retry"));
    m_retry->setFixedWidth(260);
    // A retry adds the same event as the first load, so both go through the same states.
    m_retry->setOnPressed([this] { m_bloc->add(LoadSettingsProfile{}); });
    auto *failedLayout = new QVBoxLayout(m_failed);
    failedLayout->addStretch(1);
    failedLayout->addWidget(iconLabel(AppIcon::errorOutline, 56, m_failed));
    failedLayout->addSpacing(style::spacing::l);
    failedLayout->addWidget(m_failedTitle);
    failedLayout->addSpacing(style::spacing::xxl);
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failed);
    // Both fixed pages are mostly stretch, so without a minimum the view could shrink to little
    // more than its spinner.
    setMinimumHeight(420);
    // Connected before the load is requested, so that no state change of that load is missed.
    connect(m_bloc, &BlocBase::stateChanged, this, [this] { onState(); });
    retranslate();
    followLanguage(this, [this] { retranslate(); });
    m_bloc->add(LoadSettingsProfile{});
    // Picks the page for the state the bloc has now; the signal reports only changes from here on.
    onState();
}

// The title depends on the bloc's state as well as on the language: noReply selects the network
// message, any other failure the general one. So this runs on a language change and also each time
// a load fails.
void UserSettingsView::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_failedTitle->setText(m_bloc->state().noReply ? texts.errors().server().networkError()
                                                   : texts.errors().server().unknown());
    m_retry->setLabel(texts.utils().reload());
}

void UserSettingsView::onState()
{
    const SettingsProfileState &state = m_bloc->state();
    switch (state.status) {
    case SettingsProfileStatus::loading:
        // A reload after a failure, or the first load: the content, once built, stays.
        if (!m_content)
            m_stack->setCurrentWidget(m_loading);
        return;
    case SettingsProfileStatus::failed:
        // The reason may differ from that of the last failure, so the title is chosen again before
        // the page is shown.
        retranslate();
        // Once the content exists, a failed reload leaves it in place and the failure page is not
        // shown.
        if (!m_content)
            m_stack->setCurrentWidget(m_failed);
        return;
    case SettingsProfileStatus::loaded:
        // A later loaded state finds the content already there and only brings it to the front, so
        // the form keeps its entries.
        if (!m_content)
            buildContent();
        m_stack->setCurrentWidget(m_content);
        return;
    }
}

// Must run once only, which onState() ensures by testing m_content: a second run would add another
// page to the stack and leave the first one there.
void UserSettingsView::buildContent()
{
    // Built once, from the profile as it is now; later changes of the profile
    // state do not move the card's texts while the page is shown.
    const UserProfileState profile = m_context.profile ? m_context.profile->state() : UserProfileState{};
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("user_settings_content"));

    auto *title = text(QStringLiteral("User Settings"), style::bodyFont(32, QFont::Bold), Qt::white, m_content);
    auto *subtitle = text(QStringLiteral("Manage your profile, identity, and notification preferences."),
                          style::bodyFont(16), style::withOpacity(style::colour::white, 0.70), m_content);

    auto *card = new SettingsPanel(style::withOpacity(style::colour::black, 0.12),
                                   style::withOpacity(style::colour::black, 0.12), 12, m_content);
    m_avatar = new AvatarEditor(m_context, m_uploader, card);
    m_avatar->setCircular(true);
    // A square of 150 by 150 pixels, so that the circular avatar is not stretched into an oval.
    m_avatar->setFixedSize(avatarSide, avatarSide);
    auto *name = text(profile.name, style::bodyFont(22, QFont::Bold), Qt::white, card, Qt::AlignHCenter);
    name->setObjectName(QStringLiteral("user_settings_name"));
    // The sign is put in front whatever the name holds, so an empty username shows as a lone "@".
    auto *username = text(QStringLiteral("@") + profile.username, style::bodyFont(16), QColor(usernameColour), card,
                          Qt::AlignHCenter);
    username->setObjectName(QStringLiteral("user_settings_username"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(style::spacing::xxl, style::spacing::xxl, style::spacing::xxl, style::spacing::xxl);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    cardLayout->addSpacing(style::spacing::xxl);
    cardLayout->addWidget(name);
    cardLayout->addSpacing(style::spacing::xxs);
    cardLayout->addWidget(username);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(card);
    column->addSpacing(style::spacing::xl);
    column->addWidget(new DeleteAccountButton(m_context, m_content), 0, Qt::AlignHCenter);
    // The stretch takes the spare height of the column, so the card and the delete button stay at
    // the top beside a taller form.
    column->addStretch(1);

    m_form = new ProfileForm(m_context, m_content);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // The stretch factors 1 and 2 share the width left beside the gap: of 900 pixels the card
    // column gets 300 and the form 600, as far as their minimum widths allow.
    row->addLayout(column, 1);
    row->addSpacing(style::spacing::page);
    // Aligned to the top, the form keeps its own height instead of being stretched to that of the
    // row.
    row->addWidget(m_form, 2, Qt::AlignTop);

    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(48, style::spacing::page, 48, style::spacing::page);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addSpacing(style::spacing::s);
    layout->addWidget(subtitle);
    layout->addSpacing(style::spacing::page);
    layout->addLayout(row);
    layout->addStretch(1);
    // Adding a page to a stack that already has some does not show it; onState() makes it the
    // current one afterwards.
    m_stack->addWidget(m_content);
}
