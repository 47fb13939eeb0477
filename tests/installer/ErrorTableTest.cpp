// The README and the installer notes show one table of the errors a user may
// meet, each code or text with what it means: the README for whoever reads
// the repository, the notes for whoever has only the release. The README's
// is a Markdown table headed "| code or text | what it means |"; the notes'
// rows sit under "Errors and what they mean", each at an indent of four,
// its code or text, two blanks or more, and its meaning, which may wrap
// onto lines indented deeper (or start on the next line where the text is
// long). The two must hold the same rows in the same order, compared
// without Markdown's backticks.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/installer/NotesText.h"

namespace servicelauncher {

namespace {

using Row = std::pair<std::string, std::string>;

[[nodiscard]] std::string Plain(std::string_view text) {
  std::string plain;
  for (const char c : text) {
    if (c != '`') {
      plain += c;
    }
  }
  const std::size_t first = plain.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : plain.substr(first, plain.find_last_not_of(' ') - first + 1);
}

[[nodiscard]] std::size_t Indent(std::string_view line) { return std::min(line.find_first_not_of(' '), line.size()); }

// The rows of the README's error table; empty when it has none.
[[nodiscard]] std::vector<Row> ReadmeRows(std::string_view readme) {
  std::vector<Row> rows;
  const std::vector<std::string_view> lines = SplitLines(readme);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "| code or text | what it means |") {
    ++at;
  }
  for (at += 2; at < lines.size() && lines[at].starts_with("| ") && lines[at].ends_with(" |"); ++at) {
    const std::string_view row = lines[at].substr(2, lines[at].size() - 4);
    const std::size_t bar = row.find(" | ");
    if (bar == std::string_view::npos) {
      rows.emplace_back(Plain(row), "");
    } else {
      rows.emplace_back(Plain(row.substr(0, bar)), Plain(row.substr(bar + 3)));
    }
  }
  return rows;
}

// The rows of the notes' error section; empty when it has none.
[[nodiscard]] std::vector<Row> NotesRows(std::string_view notes) {
  std::vector<Row> rows;
  const std::vector<std::string_view> lines = SplitLines(notes);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "Errors and what they mean") {
    ++at;
  }
  for (++at; at < lines.size() && (lines[at].empty() || Indent(lines[at]) > 0); ++at) {
    const std::string_view line = lines[at];
    if (line.empty() || Indent(line) < 4) {
      continue;
    }
    if (Indent(line) > 4) {
      if (!rows.empty()) {
        std::string& meaning = rows.back().second;
        meaning += (meaning.empty() ? "" : " ") + Plain(line);
      }
      continue;
    }
    const std::string_view text = line.substr(4);
    const std::size_t gap = text.find("  ");
    if (gap == std::string_view::npos) {
      rows.emplace_back(Plain(text), "");
    } else {
      rows.emplace_back(Plain(text.substr(0, gap)), Plain(text.substr(gap)));
    }
  }
  return rows;
}

// Where the two tables part, one sentence each.
[[nodiscard]] std::vector<std::string> Differences(const std::vector<Row>& readme, const std::vector<Row>& notes) {
  std::vector<std::string> differences;
  for (std::size_t i = 0; i < std::max(readme.size(), notes.size()); ++i) {
    if (i >= notes.size()) {
      differences.push_back("the notes lack the README's row '" + readme[i].first + "'");
    } else if (i >= readme.size()) {
      differences.push_back("the README lacks the notes' row '" + notes[i].first + "'");
    } else if (readme[i] != notes[i]) {
      differences.push_back("row " + std::to_string(i + 1) + ": the README has '" + readme[i].first + "': '" +
                            readme[i].second + "', the notes '" + notes[i].first + "': '" + notes[i].second + "'");
    }
  }
  return differences;
}

constexpr std::string_view Readme =
    "## What a user sees\n"
    "\n"
    "| code or text | what it means |\n"
    "| --- | --- |\n"
    "| 5 | Access is denied. |\n"
    "| 1058 | The service is disabled (`sc config` enables it). |\n"
    "| `Invalid data type for 'ServicePort'` | The value is not a `REG_DWORD`. |\n"
    "\n"
    "Text after the table.\n";

struct TableCase {
  const char* Name;
  const char* Notes;
  // A part of the one difference expected; nullptr when the tables agree.
  const char* Difference;
};

const TableCase TableCases[] = {
    {"the same rows, a meaning wrapped and a long text's meaning on the next line",
     "Exit code\n"
     "  Always 0.\n"
     "\n"
     "Errors and what they mean\n"
     "  The codes to expect:\n"
     "    5     Access is denied.\n"
     "    1058  The service is disabled (sc config\n"
     "          enables it).\n"
     "    Invalid data type for 'ServicePort'\n"
     "          The value is not a REG_DWORD.\n"
     "\n"
     "Runs that overlap\n"
     "    99    Not a row of the table.\n",
     nullptr},
    {"a meaning that differs",
     "Errors and what they mean\n"
     "    5     Access is denied: not elevated.\n"
     "    1058  The service is disabled (sc config enables it).\n"
     "    Invalid data type for 'ServicePort'\n"
     "          The value is not a REG_DWORD.\n",
     "row 1: the README has '5': 'Access is denied.', the notes '5': 'Access is denied: not elevated.'"},
    {"a row the notes lack",
     "Errors and what they mean\n"
     "    5     Access is denied.\n"
     "    1058  The service is disabled (sc config enables it).\n",
     "the notes lack the README's row 'Invalid data type for 'ServicePort''"},
    {"a row the README lacks",
     "Errors and what they mean\n"
     "    5     Access is denied.\n"
     "    1058  The service is disabled (sc config enables it).\n"
     "    Invalid data type for 'ServicePort'\n"
     "          The value is not a REG_DWORD.\n"
     "    1060  The service is not installed.\n",
     "the README lacks the notes' row '1060'"},
};

TEST(ErrorTable, FindsWhereTheNotesPartFromTheReadme) {
  const std::vector<Row> readme = ReadmeRows(Readme);
  ASSERT_EQ(readme.size(), 3U);
  for (const TableCase& test : TableCases) {
    SCOPED_TRACE(test.Name);
    const std::vector<std::string> differences = Differences(readme, NotesRows(test.Notes));
    if (test.Difference == nullptr) {
      EXPECT_TRUE(differences.empty()) << differences.front();
    } else {
      ASSERT_EQ(differences.size(), 1U) << (differences.empty() ? "none" : differences.back());
      EXPECT_EQ(differences.front(), test.Difference);
    }
  }
}

TEST(ErrorTable, TheReadmeAndTheNotesShowTheSameTable) {
  const std::filesystem::path source = SERVICELAUNCHER_SOURCE_DIR;
  const std::vector<Row> readme = ReadmeRows(FileText(source / "README.md"));
  const std::vector<Row> notes = NotesRows(FileText(source / "docs" / "installer-notes.txt"));
  ASSERT_FALSE(readme.empty()) << "README.md has no '| code or text | what it means |' table";
  ASSERT_FALSE(notes.empty()) << "docs/installer-notes.txt has no rows under 'Errors and what they mean'";
  for (const std::string& difference : Differences(readme, notes)) {
    ADD_FAILURE() << difference;
  }
}

}  // namespace

}  // namespace servicelauncher
