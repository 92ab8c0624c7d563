/*
 * Maps the two image strings to and from JSON under the keys "thumb" and "image", which both
 * methods must share.
 */
#include "models/profile_images.h"

#include "models/json_read.h"

ProfileImages ProfileImages::fromJson(const QJsonObject &json)
{
    ProfileImages images;
    images.thumb = readText(json, "thumb");
    images.image = readText(json, "image");
    return images;
}

OrderedJson ProfileImages::toOrderedJson() const
{
    OrderedJson json;
    json.insert("thumb", thumb).insert("image", image);
    return json;
}
