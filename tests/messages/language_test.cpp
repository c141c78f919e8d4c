/*
 * Checks how the message language is picked, from the single rules up to the answer kept for the
 * process. Two tests feed plain strings to the parsers of the environment value and of the locale
 * name. Two more join those parsers through decideLanguage, handing in the locale as a callable so
 * that its calls can be counted or made to throw. The last one runs getLanguage against real
 * environment variables.
 */
#include "messages/language.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "messages/message_catalogue.hpp"

// getLanguage decides once per process, so this program calls it only in forked children.

namespace vestra::messages {
namespace {

constexpr int kEn = kLanguageEnglish;
constexpr int kRu = kLanguageRussian;

// The match is a case-sensitive substring search in which Russian wins: "en_ru" holds both "en"
// and "ru" and gives kRu. A value without a match gives nullopt, which leaves the choice to the
// locale.
TEST(Language, EnvironmentValue) {
    struct Case {
        const char* value;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", kRu},    {"en", kEn},
        {"en_ru", kRu},          {"ru", kRu},
        {"xxenxx", kEn},         {"RU", std::nullopt},
        {"EN", std::nullopt},    {"", std::nullopt},
        {"de_DE", std::nullopt}, {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageFromEnvValue(c.value), c.expected) << (c.value ? c.value : "(unset)");
    }
}

// Here letter case is ignored and only the start of the name counts: "RU" is Russian, "en_RU" is
// not. Names that do not fit, even "" and "r", give English.
TEST(Language, LocaleName) {
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"Russian_Russia.1251", kRu},
        {"ru-RU", kRu},
        {"ru_RU.UTF-8", kRu},
        {"RU", kRu},
        {"English_United States.1252", kEn},
        {"C", kEn},
        {"C.UTF-8", kEn},
        {"", kEn},
        {"r", kEn},
        {"en_RU", kEn},
        // Mixed categories: the messages category decides, else the character type.
        {"LC_CTYPE=ru_RU.UTF-8;LC_NUMERIC=C;LC_TIME=C;LC_COLLATE=C;LC_MONETARY=C;"
         "LC_MESSAGES=ru_RU.UTF-8;LC_PAPER=C",
         kRu},
        {"LC_CTYPE=ru_RU.UTF-8;LC_NUMERIC=C;LC_MESSAGES=C", kEn},
        {"LC_CTYPE=ru_RU.UTF-8;LC_NUMERIC=C", kRu},
        {"LC_CTYPE=C;LC_MESSAGES=ru_RU.UTF-8", kRu},
    };
    for (const auto& c : cases) EXPECT_EQ(languageFromLocaleName(c.name), c.expected) << c.name;
}

TEST(Language, EnvironmentDecidesBeforeTheLocale) {
    int localeCalls = 0;
    auto russianLocale = [&localeCalls] {
        ++localeCalls;
        return std::string("Russian_Russia.1251");
    };
    EXPECT_EQ(decideLanguage("en_US", russianLocale), kEn);
    EXPECT_EQ(localeCalls, 0);
    EXPECT_EQ(decideLanguage("RU", russianLocale), kRu);
    EXPECT_EQ(decideLanguage(nullptr, [] { return std::string("C"); }), kEn);
    // The count is one because "en_US" settled the language without asking, while "RU" in capitals
    // did not match and went on to the locale.
    EXPECT_EQ(localeCalls, 1);
}

TEST(Language, LocaleThatCannotBeMadeSelectsRussian) {
    auto failing = []() -> std::string {
        throw std::runtime_error("locale::facet::_S_create_c_locale");
    };
    EXPECT_EQ(decideLanguage(nullptr, failing), kRu);
    EXPECT_EQ(decideLanguage("EN", failing), kRu);
    EXPECT_EQ(decideLanguage("en", failing), kEn);
}

// Runs getLanguage in a child with the given environment, changes the environment afterwards
// and checks that the answer holds; returns the language, or -1 when the child misbehaved.
int languageInChild(const char* vestraLang, const char* lcAll) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (vestraLang)
            setenv("VESTRA_LANG", vestraLang, 1);
        else
            unsetenv("VESTRA_LANG");
        // The environment is complete before the threads start, since setenv must not run while
        // another thread may be reading it.
        setenv("LC_ALL", lcAll, 1);
        std::vector<std::thread> threads;
        std::vector<int> seen(4, -1);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            // Each thread writes its own element of a vector that no longer grows, so no lock is
            // needed.
            threads.emplace_back([&seen, i] { seen[i] = getLanguage(); });
        }
        for (auto& t : threads) t.join();
        const int first = seen[0];
        for (int lang : seen) {
            // _exit skips the exit handlers and unflushed output inherited from the parent, which
            // would otherwise run or print twice.
            if (lang != first) _exit(100);
        }
        // The opposite language is set, so reading the variable again would change the answer.
        setenv("VESTRA_LANG", first == kRu ? "en" : "ru", 1);
        if (getLanguage() != first) _exit(101);
        _exit(first);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    // Codes 100 and 101 from the child's own checks end up here as -1.
    return code == kEn || code == kRu ? code : -1;
}

TEST(Language, ChosenOncePerProcess) {
    struct Case {
        const char* vestraLang;
        const char* lcAll;
        int expected;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", "C", kRu},
        {"en", "C", kEn},
        {"en_ru", "C", kRu},
        {nullptr, "C", kEn},
        {"EN", "C.UTF-8", kEn},
        // A locale the system cannot make is the failure path: Russian.
        {nullptr, "xx_NOWHERE.UTF-8", kRu},
        {"en", "xx_NOWHERE.UTF-8", kEn},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageInChild(c.vestraLang, c.lcAll), c.expected)
            << (c.vestraLang ? c.vestraLang : "(unset)") << " / " << c.lcAll;
    }
}

}  // namespace
}  // namespace vestra::messages
