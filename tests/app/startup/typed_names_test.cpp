#include "app/startup/typed_names.h"

#include <gtest/gtest.h>

namespace tavro::app {
namespace {

TEST(TypedNames, CleanName) {
    struct Case {
        std::string text;
        std::string cleaned;
    };
    const Case cases[] = {
        {"Anna", "Anna"},
        {"  Anna Berg \t\r", "Anna Berg"},
        {"An\x01na\x7f", "Anna"},
        {"A\x81\x8d\x8f\x90\x9dZ", "AZ"},
        {"\xe4\x80\x9f\xa0",
         "\xe4\x80\x9f\xa0"},  // defined Windows-1252 bytes stay, a leading no-break space too
        {std::string("a\0b", 3), "ab"},
        {"\n\r\t\x1f", ""},
        {" \x01 x \x02 ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clean_name(c.text), c.cleaned);
    }
}

TEST(TypedNames, FromFile) {
    struct Case {
        std::string text;
        std::string held;
    };
    const Case cases[] = {
        {"J\xc3\xbcrgen", "J\xfcrgen"},     // UTF-8 becomes one byte per letter
        {"\xe2\x82\xac 5", "\x80 5"},       // the euro sign has a Windows-1252 byte
        {"\xe4\xb8\x80x", "x"},             // a letter Windows-1252 lacks is dropped
        {"J\xfcrgen", "J\xfcrgen"},         // not UTF-8: taken as it is
        {" \xc2\xa0 name\r", "\xa0 name"},  // control bytes go, blanks are trimmed
        {"\xc2\x81x", "x"},                 // a C1 control is no Windows-1252 letter
        {"\x81\x8d", ""},                   // undefined bytes of a text that is not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(from_file(c.text), c.held);
    }
}

}  // namespace
}  // namespace tavro::app
