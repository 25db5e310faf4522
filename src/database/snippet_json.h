// Decoding of the `images` and `snippet` columns. A document that does not
// decode in every part leaves its field empty: nothing decoded before the
// fault survives. The literal null decodes to empty fields.
//
// Rules shared by both: exactly one JSON value, white space around it
// allowed; an object key names a field when it matches exactly or else
// without regard to letter case; other keys are ignored whatever their
// value; a later duplicate key wins; a null value leaves its field empty.
#pragma once

#include <string_view>
#include <vector>

#include "records/article.h"

// An array of objects with the string keys `image_url` and `title`; a null
// element is an image with both fields empty. Returns false, leaving images
// empty, when the document does not decode.
bool decodeImages(std::string_view json, std::vector<Image>& images);

// An object with the keys `related_kw` and `description`, each an array of
// strings whose null elements are empty strings. Returns false, leaving both
// lists empty, when the document does not decode.
bool decodeSnippet(std::string_view json, SnippetData& snippet);
