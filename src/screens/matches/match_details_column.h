#pragma once

#include "components/style/app_icons.h"
#include "database/tables/match_table.h"

#include <QWidget>

#include <memory>
#include <optional>

class ExpandableText;
class NetworkAvatar;
class NetworkImageCache;
class QLabel;

// The owner as the details show them.
struct MatchOwnerCard {
    QString name;
    QString username;
    QString thumb;
};

// The match's details as the details dialog shows them to everyone: the heading "Details",
// the title, the date (year-month-day hours:minutes, local time), the description when there
// is one (5 lines, then "Show more"), a rule, the heading "Admin" and the owner's card once
// the owner is known.
class MatchDetailsColumn : public QWidget
{
    Q_OBJECT

public:
    explicit MatchDetailsColumn(std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    void setMatch(const MatchData &match);
    void setOwner(std::optional<MatchOwnerCard> owner);

    QLabel *title() const { return m_title; }
    QLabel *date() const { return m_date; }
    ExpandableText *description() const { return m_description; }
    QWidget *descriptionRow() const { return m_descriptionRow; }
    QWidget *ownerCard() const { return m_ownerCard; }
    QLabel *ownerName() const { return m_ownerName; }

    // The first 16 characters of the date's standard text form, in local time.
    static QString dateText(const QDateTime &date);

    void retranslate();

private:
    std::shared_ptr<NetworkImageCache> m_images;
    QLabel *m_heading;
    QLabel *m_title;
    QLabel *m_date;
    QWidget *m_descriptionRow;
    ExpandableText *m_description;
    QLabel *m_admin;
    QWidget *m_ownerCard;
    NetworkAvatar *m_ownerAvatar;
    QLabel *m_ownerName;
    QLabel *m_ownerUsername;
};

// A heading of the dialog, centred.
QLabel *matchDialogHeading(QWidget *parent = nullptr);
// A line across the dialog.
QWidget *matchDialogRule(Qt::Orientation orientation = Qt::Horizontal);
// An icon before a widget, in one row.
QWidget *matchIconRow(AppIcon icon, QWidget *content);
