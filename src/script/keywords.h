// The keywords of the script language: which words are keywords in which letter case,
// their synonyms, and the token each gives.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

enum class KeywordKind { kWord, kToken, kWhile, kStop, kInteger, kPi, kColor };

struct Keyword {
    const char *canonical; // the lower-case form the parser sees (synonyms share one)
    KeywordKind kind;
    int token;  // kToken: the parser token
    i32 code;   // kInteger: the value; kColor: the colour number
    f64 rgb[3]; // kColor
};

// The keyword written exactly as word, or null when the word is an identifier.
const Keyword *FindKeyword(const std::string &word);

// The casts.
enum CastKind : i32 {
    kCastInt = 1,
    kCastFloat,
    kCastString,
    kCastDeg,
    kCastRad,
    kCastUpper,
    kCastLower
};

} // namespace ormex
