/*
 * Table tests for PageLanguage, which reads the lang attribute of the first html tag, and
 * WithPageLanguage, which replaces that attribute or adds it. Each row carries a name, and the
 * lambda at the end of each instantiation turns it into the test's name.
 */
#include <gtest/gtest.h>

#include "engine/PageLanguage.h"

using namespace selvane;

namespace {

struct LanguageCase {
    const char* name;
    QByteArray page;
    QByteArray language;
};

class PageLanguageRead : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PageLanguageRead, FindsTheLanguageOfTheHtmlTag) {
    EXPECT_EQ(PageLanguage(GetParam().page), GetParam().language);
}

// Only the first tag named exactly html counts: a later html tag is ignored, htmlx is passed over,
// xml:lang does not match, a value holding a quote and markup gives nothing, and a value cut off
// by the end of the text is still read.
INSTANTIATE_TEST_SUITE_P(
    Table, PageLanguageRead,
    ::testing::Values(
        LanguageCase{"double_quotes", "<!DOCTYPE html>\r\n<html lang=\"de-CH\"><head>", "de-CH"},
        LanguageCase{"single_quotes_upper_case", "<HTML class='x' LANG='fr'>", "fr"},
        LanguageCase{"unquoted_with_blanks", "<html dir=rtl lang = ar >", "ar"},
        LanguageCase{"none", "<html><head><title>lang=\"en\"</title>", ""},
        LanguageCase{"xml_lang_is_another_attribute", "<html xml:lang=\"en\">", ""},
        LanguageCase{"first_html_tag_only", "<html><body><html lang=\"it\">", ""},
        LanguageCase{"htmlx_is_no_html_tag", "<htmlx lang=\"nl\"><html lang=\"pl\">", "pl"},
        LanguageCase{"attribute_right_after_the_quote", "<html lang=\"en\"onload=x>", "en"},
        LanguageCase{"script_in_value", "<html lang=\"en\\\"><script>\">", ""},
        LanguageCase{"empty_value", "<html lang=\"\">", ""},
        LanguageCase{"no_tag_end", "<html lang=\"sv", "sv"}),
    [](const ::testing::TestParamInfo<LanguageCase>& row) { return std::string(row.param.name); });

struct SetCase {
    const char* name;
    QByteArray text;
    QByteArray language;
    QByteArray expected;
};

class PageLanguageSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(PageLanguageSet, SetsOrAddsTheAttribute) {
    EXPECT_EQ(WithPageLanguage(GetParam().text, GetParam().language), GetParam().expected);
}

// Everything but the value is kept: quotes, case, blanks and line breaks; an empty language or a
// text without an html tag comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, PageLanguageSet,
    ::testing::Values(
        SetCase{"replaces", "<html lang=\"en\">\r\n<head>", "ja", "<html lang=\"ja\">\r\n<head>"},
        SetCase{"replaces_unquoted", "<Html Lang=en class=a>", "pt-BR",
                "<Html Lang=pt-BR class=a>"},
        SetCase{"adds", "<!DOCTYPE html>\r\n<html>\r\n", "fr",
                "<!DOCTYPE html>\r\n<html lang=\"fr\">\r\n"},
        SetCase{"adds_a_value", "<html lang dir=\"ltr\">", "de", "<html lang=\"de\" dir=\"ltr\">"},
        SetCase{"no_language_keeps_the_text", "<html lang=\"en\">", "", "<html lang=\"en\">"},
        SetCase{"no_html_tag", "<head><body>", "fr", "<head><body>"}),
    [](const ::testing::TestParamInfo<SetCase>& row) { return std::string(row.param.name); });

}  // namespace
