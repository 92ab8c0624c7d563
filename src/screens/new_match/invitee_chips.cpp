/*
 * Shows the invited users as removable pills on a wrapping card. setInvitees() is the single way
 * in: it compares the new ids with those on screen and rebuilds the pills only when they differ. A
 * click on a remove button changes nothing here; it emits removeRequested() with the pill's
 * position, and the owner is expected to change its list and pass the new one back. The card's
 * background is painted by the outer widget, beneath the pills.
 */
#include "screens/new_match/invitee_chips.h"

#include "components/buttons/icon_button.h"
#include "components/layout/flow_layout.h"
#include "components/media/network_avatar.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "components/i18n/language_follower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kAvatarRadius = 12;
constexpr qreal kPillRadius = 18;

// One pill: the picture, the name and the remove button.
class InviteeChip : public QWidget
{
public:
    InviteeChip(const ChatUser &user, const std::shared_ptr<NetworkImageCache> &images, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("invitee_chip_") + user.id);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(style::spacing::xs, style::spacing::xs, style::spacing::xs, style::spacing::xs);
        row->setSpacing(style::spacing::s);
        auto *avatar = new NetworkAvatar(kAvatarRadius, this);
        avatar->setName(user.name);
        avatar->setImage(images, QUrl(user.thumb));
        // A user without a name is shown by user name, so the pill is not left blank.
        auto *name = new PlainText(user.name.isEmpty() ? user.username : user.name, this);
        name->setTextFont(style::bodyFont(style::fontSize::body, QFont::Medium));
        name->setColour(Qt::white);
        m_remove = new IconButton(AppIcon::highlightOff, this);
        m_remove->setObjectName(QStringLiteral("invitee_remove_") + user.id);
        row->addWidget(avatar);
        row->addWidget(name);
        row->addWidget(m_remove);
    }
    IconButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.2), 1));
        painter.setBrush(style::withOpacity(style::colour::white, 0.08));
        // The 1 px outline is centred on the rectangle's edge, so half a pixel is taken off each
        // side to keep it inside the widget: 100 px of width are outlined from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
    }

private:
    IconButton *m_remove;
};

} // namespace

InviteeChips::InviteeChips(std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_images(std::move(images))
    , m_caption(new PlainText({}, this))
    , m_card(new QWidget(this))
    , m_flow(new FlowLayout(m_card, style::spacing::s, style::spacing::s))
{
    setObjectName(QStringLiteral("invitee_chips"));
    m_caption->setTextFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
    m_caption->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    m_flow->setContentsMargins(style::spacing::m, style::spacing::m, style::spacing::m, style::spacing::m);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style::spacing::s);
    column->addWidget(m_caption);
    column->addWidget(m_card);
    retranslate();
}

void InviteeChips::retranslate()
{
    m_caption->setText(appTexts().createMatch().inviteds());
}

void InviteeChips::setInvitees(const QList<ChatUser> &users)
{
    // The ids are compared in order, so the same users in another order count as a change; the
    // positions given to the buttons depend on that order.
    QStringList ids;
    for (const ChatUser &user : users)
        ids << user.id;
    QStringList shownIds;
    for (const ChatUser &user : std::as_const(m_users))
        shownIds << user.id;
    // Stored before the early return, so m_users holds the latest data even when the pills stay as
    // they are.
    m_users = users;
    if (ids == shownIds)
        return;
    // All pills go, not just the one that left, because each button keeps the position it was
    // built with. After A is removed from A, B, C, B has to report 0 instead of 1.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (qsizetype i = 0; i < users.size(); ++i) {
        auto *chip = new InviteeChip(users.at(i), m_images, m_card);
        const int index = int(i);
        connect(chip->removeButton(), &QAbstractButton::clicked, this, [this, index] { emit removeRequested(index); });
        chip->removeButton()->setAccessibleName(appTexts().utils().cancel() + QStringLiteral(" ") + users.at(i).name);
        chip->removeButton()->setToolTip(chip->removeButton()->accessibleName());
        m_flow->addWidget(chip);
        // A child made after its parent became visible stays hidden until it is shown.
        chip->show();
        m_chips << chip;
    }
    updateGeometry();
}

void InviteeChips::paintEvent(QPaintEvent *)
{
    // With no users there is no card to draw, only the layout's empty space.
    if (m_users.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::withOpacity(style::colour::black, 0.25));
    // The card's geometry is in its parent's coordinates, which are the ones this painter uses, so
    // no mapping is needed.
    painter.drawRoundedRect(QRectF(m_card->geometry()), style::radius::menu, style::radius::menu);
}
