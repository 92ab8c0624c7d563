/*
 * Decides whether and how the details of a match can be opened, and keeps at most one live dialog
 * for them. setRows() supplies the match and the game and from them sets icon and visibility, and
 * openDialog() passes the rows on to a new dialog or returns the one already open.
 */
#include "screens/matches/match_details_button.h"

#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "screens/matches/match_details_dialog.h"
#include "screens/matches/match_style.h"

MatchDetailsButton::MatchDetailsButton(MatchDetailsParts parts, QWidget *parent)
    : IconButton(AppIcon::infoOutline, parent)
    , m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("matchDetailsButton"));
    setIconSize(matchstyle::size::headerIcon);
    setColour(Qt::white);
    connect(this, &IconButton::clicked, this, [this] { openDialog(); });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Without rows there is no status to judge, so the button stays hidden until the first
    // setRows().
    hide();
}

MatchDetailsButton::~MatchDetailsButton()
{
    // The dialog is created as a child of the host's window, so it would outlive this button. The
    // guarded pointer is null when the dialog has already been destroyed.
    if (m_dialog)
        m_dialog->done(ModalBarrier::dismissed);
}

bool MatchDetailsButton::offered(MatchStatus status)
{
    return status != MatchStatus::cancelled && status != MatchStatus::finished;
}

bool MatchDetailsButton::isOwner() const
{
    // The test for an empty id matters when nobody is signed in: an empty id would equal the empty
    // owner of a match not yet set.
    return !m_parts.userId.isEmpty() && m_parts.userId == m_match.user;
}

void MatchDetailsButton::setRows(const MatchData &match, const GameData &game)
{
    m_match = match;
    m_game = game;
    setIcon(isOwner() ? AppIcon::edit : AppIcon::infoOutline);
    setVisible(offered(match.status));
}

MatchDetailsDialog *MatchDetailsButton::openDialog()
{
    // A dialog that is already closing does not count as open, so a press during that time creates
    // a new one and m_dialog moves on to it.
    if (m_dialog && !m_dialog->isClosing())
        return m_dialog;
    // The dialog shows the selected match when there is one, else the button's rows.
    MatchData match = m_match;
    GameData game = m_game;
    if (m_parts.feed) {
        // The feed's selection may belong to another match, so its rows are used only when the ids
        // agree.
        if (const std::optional<MatchWithGame> selected = m_parts.feed->selected();
            selected && selected->match.id == m_match.id) {
            match = selected->match;
            game = selected->game;
        }
    }
    OverlayHost &host = OverlayHost::of(this);
    m_dialog = new MatchDetailsDialog(m_parts, match, game, host.window());
    host.openModal(m_dialog);
    return m_dialog;
}

void MatchDetailsButton::retranslate()
{
    setDescription(appTexts().utils().details());
}
