/*
 * Each TestRegistration, built during static initialisation of a test source, adds its entry to
 * one registry keyed by the source's base name. main refuses to run when any name came twice, runs
 * the entry named by its first argument, and otherwise prints the known names.
 */
#include "testmain.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace korv::test {
namespace {

std::string testName(const char *sourceFile)
{
    // Strips the folders and only the last extension: "a/test_x.part.cpp" gives "test_x.part".
    const char *slash = std::strrchr(sourceFile, '/');
    std::string name(slash ? slash + 1 : sourceFile);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

struct Registry
{
    std::map<std::string, TestEntry> entries;
    std::string duplicate;
};

Registry &registry()
{
    // A function-local static is built on first use, so registrations from other sources work
    // whatever order their static objects start in.
    static Registry r;
    return r;
}

} // namespace

TestRegistration::TestRegistration(const char *sourceFile, TestEntry entry)
{
    Registry &r = registry();
    const std::string name = testName(sourceFile);
    // emplace keeps the first entry of a name; the clashing name is remembered and main reports
    // it.
    if (!r.entries.emplace(name, entry).second)
        r.duplicate = name;
}

QStringList selfArguments(const char *sourceFile)
{
    return {QString::fromStdString(testName(sourceFile))};
}

} // namespace korv::test

int main(int argc, char **argv)
{
    using korv::test::registry;
    const auto &r = registry();
    if (!r.duplicate.empty()) {
        std::fprintf(stderr, "%s: two tests are named %s\n", argv[0], r.duplicate.c_str());
        return 2;
    }
    const auto it = argc > 1 ? r.entries.find(argv[1]) : r.entries.end();
    if (it == r.entries.end()) {
        std::fprintf(stderr, "usage: %s TEST [QTest options]\ntests:", argv[0]);
        for (const auto &e : r.entries)
            std::fprintf(stderr, " %s", e.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The test sees the program's name and its own options, as if it were a program of its own.
    argv[1] = argv[0];
    // After the shift the entry gets argc - 1 arguments starting with the program's name, so QTest
    // parses only the options after the test's name.
    return it->second(argc - 1, argv + 1);
}
