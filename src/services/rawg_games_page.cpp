/*
 * Reads a whole RAWG games reply into a struct and writes it back under the same keys, though not
 * always with the same content.
 */
#include "services/rawg_games_page.h"

#include "models/json_read.h"

RawgGamesPage RawgGamesPage::fromJson(const QJsonObject &json)
{
    RawgGamesPage page;
    page.count = readInt(json, "count");
    // RAWG sends "next": null on the last page; a short list is still a good reply.
    page.next = readOptionalText(json, "next");
    // Kept as a raw value: a missing key gives Undefined, which stays distinct from null until the
    // page is written.
    page.previous = json.value(QLatin1String("previous"));
    page.results = readModelList<RawgGame>(json, "results");
    page.seoTitle = readText(json, "seo_title");
    page.seoDescription = readText(json, "seo_description");
    page.seoKeywords = readText(json, "seo_keywords");
    page.seoH1 = readText(json, "seo_h1");
    page.noindex = readBool(json, "noindex");
    page.nofollow = readBool(json, "nofollow");
    page.description = readText(json, "description");
    page.nofollowCollections = readTextList(json, "nofollow_collections");
    return page;
}

OrderedJson RawgGamesPage::toOrderedJson() const
{
    OrderedJson json;
    // The order of the chain is the order of the keys. An Undefined previous becomes null, so a
    // reply that lacked the key gains "previous": null when written back.
    json.insert("count", count)
        .insert("next", jsonOrNull(next))
        .insert("previous", previous.isUndefined() ? QJsonValue(QJsonValue::Null) : previous)
        .insert("results", orderedJsonList(results))
        .insert("seo_title", seoTitle)
        .insert("seo_description", seoDescription)
        .insert("seo_keywords", seoKeywords)
        .insert("seo_h1", seoH1)
        .insert("noindex", noindex)
        .insert("nofollow", nofollow)
        .insert("description", description)
        .insert("nofollow_collections", jsonArray(nofollowCollections));
    return json;
}
