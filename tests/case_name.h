// The name of a case of a parameterised test, made of the words that describe it: letters and
// digits kept, every other character '_' (GoogleTest takes no other in a test's name).
#pragma once
#include <cctype>
#include <string>

namespace ormex::testing_util {

inline std::string CaseName(std::string what) {
    for (char &c : what)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return what;
}

} // namespace ormex::testing_util
