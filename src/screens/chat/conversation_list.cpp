/*
 * Turns the chat summaries it is given into rows and reports an activated row as a ChatUser. New
 * chats, a new clock and a change of language each end in rebuild(), which alone fills the model.
 * The selected partner's id is kept apart from the view's current row, so it can be set before the
 * row exists.
 */
#include "screens/chat/conversation_list.h"

#include "components/i18n/language_follower.h"
#include "screens/chat/conversation_tile.h"
#include "screens/chat/conversation_style.h"

ConversationList::ConversationList(ListPictures::Loader loadImage, QWidget *parent)
    : KeyedListView(parent)
    , m_pictures(new ListPictures(std::move(loadImage), 2 * conversationstyle::size::avatarRadius, this))
    , m_now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("conversationList"));
    // The pixel ratio is read at each request, not stored, so pictures follow the window to a
    // screen of another scale.
    m_delegate = new ConversationTile(
        &m_model, [this](const QString &url) { return m_pictures->picture(url, devicePixelRatioF()); }, this);
    setModel(&m_model);
    setRowDelegate(m_delegate);
    setMouseTracking(true);
    // The whole list comes with the holder's fetch: it never asks for more as it scrolls.
    setEndReached(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent"));
    connect(m_pictures, &ListPictures::ready, viewport(), qOverload<>(&QWidget::update));
    connect(this, &KeyedListView::rowActivated, this, [this](const QString &key) {
        // The signal carries a key, not a row number, so the row is looked up now; a key the model
        // no longer has is ignored.
        const int at = m_model.rowOf(key);
        if (at < 0)
            return;
        const UserData &user = m_model.row(at).summary.user;
        emit chosen(ChatUser{user.id, user.name, user.thumb, user.username});
    });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void ConversationList::retranslate()
{
    setAccessibleName(appTexts().chat().messages());
    // Layouts depend on the time labels, so those made for the old language go before the rows are
    // built anew.
    m_delegate->forgetLayouts();
    rebuild();
}

void ConversationList::setChats(const QList<LocalChatSummary> &chats)
{
    m_chats = chats;
    rebuild();
}

void ConversationList::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    rebuild();
}

void ConversationList::setSelectedPartner(const QString &partnerId)
{
    m_selected = partnerId;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.row(row).summary.user.id == partnerId) {
            setCurrentIndex(m_model.index(row, 0));
            return;
        }
    }
}

void ConversationList::rebuild()
{
    // Must be read before setRows(). The stored partner is marked again only if no row was
    // current, so a delivery does not pull back a user who has moved to another row with the arrow
    // keys.
    const bool hadCurrent = currentIndex().isValid();
    const QDateTime now = m_now();
    const AppLocale language = appTexts().language();
    // A label is right only for its day and language: a message of today shown as a time must turn
    // into "dd/MM" after midnight.
    if (now.date() != m_timesDay || language != m_timesLanguage) {
        m_times.clear();
        m_timesDay = now.date();
        m_timesLanguage = language;
    }
    m_model.setRows(conversationRows(m_chats, now, appTexts(), &m_times));
    if (!hadCurrent && !m_selected.isEmpty())
        setSelectedPartner(m_selected);
}
