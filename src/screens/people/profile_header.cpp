/*
 * Stacks a picture, a name and an "@" username in one centred column, built once in the
 * constructor. The user is not kept, so a changed user needs a new header. Each child belongs to
 * the header and goes with it.
 */
#include "screens/people/profile_header.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/media/network_avatar.h"
#include "components/text/plain_text.h"
#include "screens/people/people_style.h"

#include <QVBoxLayout>

ProfileHeader::ProfileHeader(const PublicUser &user, std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profileHeader"));
    auto *avatar = new NetworkAvatar(peoplestyle::size::profileAvatarRadius, this);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setName(user.name);
    avatar->setImage(std::move(images), QUrl(user.thumb));
    auto *name = new PlainText(user.name, this);
    name->setObjectName(QStringLiteral("profileName"));
    // Marks the name as a heading for assistive technology; the large bold font alone would only
    // tell the eye.
    markAsHeading(name);
    name->setTextFont(style::bodyFont(peoplestyle::size::nameFont, QFont::Bold));
    name->setColour(QColor::fromRgba(style::colour::white));
    name->setAlignment(Qt::AlignCenter);
    // The "@" is added here, so username must come without it: "ana" shows as "@ana".
    auto *username = new PlainText(u'@' + user.username, this);
    username->setObjectName(QStringLiteral("profileUsername"));
    username->setColour(QColor::fromRgba(peoplestyle::colour::username));
    username->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    const int pad = style::spacing::xl;
    layout->setContentsMargins(pad, pad, pad, pad);
    // With no spacing of its own, the layout has just the gaps added by hand below.
    layout->setSpacing(0);
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    layout->addSpacing(style::spacing::ml);
    layout->addWidget(name);
    layout->addSpacing(style::spacing::xs);
    layout->addWidget(username);
}
