// The installer notes (INSTALLING.txt in the release) quote the recipes that
// ship beside them, and installer authors copy those quotes. A quote is
// introduced by a line that ends in a recipe's file name and a colon
// ("NSIS, ServiceLauncher.nsi:"); its lines are those below it, indented
// deeper, and a line "..." stands for recipe lines left out. Every run of
// quoted lines must stand in the recipe as consecutive lines, in the order
// quoted, compared without their indentation, and every recipe must be
// quoted somewhere: a recipe changed without its quote fails here.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/installer/NotesText.h"

namespace servicelauncher {

namespace {

// Each recipe's file name as shipped, and its text.
using Recipes = std::map<std::string, std::string, std::less<>>;

[[nodiscard]] std::string_view Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

[[nodiscard]] std::size_t Indent(std::string_view line) { return std::min(line.find_first_not_of(" \t"), line.size()); }

// The file a line introduces a quote from: its last word, when the line ends
// in a name with one of the recipes' extensions and a colon; else empty.
[[nodiscard]] std::string_view QuotedFile(std::string_view line, const std::set<std::string, std::less<>>& extensions) {
  const std::string_view text = Trimmed(line);
  if (!text.ends_with(':')) {
    return {};
  }
  std::string_view word = text.substr(0, text.size() - 1);
  word.remove_prefix(std::min(word.find_last_of(" \t") + 1, word.size()));
  const std::size_t dot = word.rfind('.');
  return dot != std::string_view::npos && extensions.contains(word.substr(dot)) ? word : std::string_view();
}

// A run of quoted lines with no "..." among them: the notes' line number of
// each (from 1) and its text without indentation.
struct QuotedRun {
  std::vector<std::size_t> Numbers;
  std::vector<std::string_view> Texts;
};

// Where the run stands in the recipe at or after `from`; npos when nowhere.
[[nodiscard]] std::size_t FindRun(const QuotedRun& run, const std::vector<std::string_view>& recipe, std::size_t from) {
  for (std::size_t at = from; at + run.Texts.size() <= recipe.size(); ++at) {
    if (std::equal(run.Texts.begin(), run.Texts.end(), recipe.begin() + static_cast<std::ptrdiff_t>(at))) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Says where the run parts from the recipe: at the recipe line that agrees
// with most of the run's first lines, the first quoted line that differs.
[[nodiscard]] std::string Difference(const QuotedRun& run, const std::vector<std::string_view>& recipe,
                                     std::string_view name) {
  std::size_t bestAt = 0;
  std::size_t bestLength = 0;
  for (std::size_t at = 0; at < recipe.size(); ++at) {
    std::size_t length = 0;
    while (length < run.Texts.size() && at + length < recipe.size() && run.Texts[length] == recipe[at + length]) {
      ++length;
    }
    if (length > bestLength) {
      bestAt = at;
      bestLength = length;
    }
  }
  std::ostringstream text;
  text << "line " << run.Numbers[bestLength] << ": ";
  if (bestLength == 0) {
    text << "'" << run.Texts[0] << "' is not a line of " << name;
  } else if (bestAt + bestLength == recipe.size()) {
    text << "the quote has '" << run.Texts[bestLength] << "' where " << name << " ends";
  } else {
    text << "the quote has '" << run.Texts[bestLength] << "' where " << name << " has '" << recipe[bestAt + bestLength]
         << "'";
  }
  return text.str();
}

// What the notes' quotes get wrong about the recipes, one sentence each.
[[nodiscard]] std::vector<std::string> QuoteErrors(std::string_view notes, const Recipes& recipes) {
  std::set<std::string, std::less<>> extensions;
  std::map<std::string_view, std::vector<std::string_view>> recipeLines;
  for (const auto& [name, text] : recipes) {
    extensions.insert(name.substr(std::min(name.rfind('.'), name.size())));
    for (const std::string_view line : SplitLines(text)) {
      recipeLines[name].push_back(Trimmed(line));
    }
  }

  std::vector<std::string> errors;
  std::set<std::string_view> quoted;
  const std::vector<std::string_view> lines = SplitLines(notes);
  for (std::size_t intro = 0; intro < lines.size(); ++intro) {
    const std::string_view name = QuotedFile(lines[intro], extensions);
    if (name.empty()) {
      continue;
    }
    std::vector<QuotedRun> runs(1);
    std::size_t end = intro + 1;
    for (; end < lines.size() && (Trimmed(lines[end]).empty() || Indent(lines[end]) > Indent(lines[intro])); ++end) {
      if (Trimmed(lines[end]) == "...") {
        runs.emplace_back();
      } else {
        runs.back().Numbers.push_back(end + 1);
        runs.back().Texts.push_back(Trimmed(lines[end]));
      }
    }
    // Blank lines that end a quote only part it from the text after it.
    while (!runs.back().Texts.empty() && runs.back().Texts.back().empty()) {
      runs.back().Numbers.pop_back();
      runs.back().Texts.pop_back();
    }
    std::erase_if(runs, [](const QuotedRun& run) { return run.Texts.empty(); });

    const std::string where = "line " + std::to_string(intro + 1) + ": ";
    const auto recipe = recipeLines.find(name);
    if (recipe == recipeLines.end()) {
      errors.push_back(where + "quotes " + std::string(name) + ", which is not shipped beside the notes");
      continue;
    }
    if (runs.empty()) {
      errors.push_back(where + "introduces a quote from " + std::string(name) + " but quotes nothing");
      continue;
    }
    quoted.insert(recipe->first);
    std::size_t from = 0;
    for (const QuotedRun& run : runs) {
      const std::size_t at = FindRun(run, recipe->second, from);
      if (at != std::string_view::npos) {
        from = at + run.Texts.size();
      } else if (FindRun(run, recipe->second, 0) != std::string_view::npos) {
        errors.push_back("line " + std::to_string(run.Numbers[0]) + ": these lines stand in " + std::string(name) +
                         " before the lines quoted above them");
      } else {
        errors.push_back(Difference(run, recipe->second, name));
      }
    }
  }
  for (const auto& [name, text] : recipes) {
    if (!quoted.contains(name)) {
      errors.push_back(name + " is shipped beside the notes but never quoted in them");
    }
  }
  return errors;
}

// A recipe to quote from in the cases below, with a blank line in it.
constexpr std::string_view SetupNsi =
    "Section\n"
    "  SetOutPath \"$INSTDIR\"\n"
    "  File \"ServiceLauncher.exe\"\n"
    "\n"
    "  ExecWait '\"$INSTDIR\\ServiceLauncher.exe\" -a'\n"
    "SectionEnd\n";

struct QuoteCase {
  const char* Name;
  const char* Notes;
  // A part of the one error expected; nullptr when the quotes are right.
  const char* Error;
};

const QuoteCase QuoteCases[] = {
    {"the recipe's lines indented the notes' own way, blank line and all",
     "NSIS, Setup.nsi:\n"
     "      Section\n"
     "        SetOutPath \"$INSTDIR\"\n"
     "        File \"ServiceLauncher.exe\"\n"
     "\n"
     "        ExecWait '\"$INSTDIR\\ServiceLauncher.exe\" -a'\n"
     "      SectionEnd\n"
     "\n"
     "Text after the quote.\n",
     nullptr},
    {"runs apart in the recipe, with \"...\" between them",
     "  Setup.nsi:\n"
     "    Section\n"
     "    ...\n"
     "    SectionEnd\n",
     nullptr},
    {"a quoted line the recipe has changed",
     "  Setup.nsi:\n"
     "    SetOutPath \"$INSTDIR\"\n"
     "    File \"Launcher.exe\"\n",
     "line 3: the quote has 'File \"Launcher.exe\"' where Setup.nsi has 'File \"ServiceLauncher.exe\"'"},
    {"lines apart in the recipe quoted as if adjacent",
     "  Setup.nsi:\n"
     "    File \"ServiceLauncher.exe\"\n"
     "    ExecWait '\"$INSTDIR\\ServiceLauncher.exe\" -a'\n",
     "line 3: the quote has 'ExecWait"},
    {"a quote that runs on past the recipe's end",
     "  Setup.nsi:\n"
     "    SectionEnd\n"
     "    Section \"Uninstall\"\n",
     "line 3: the quote has 'Section \"Uninstall\"' where Setup.nsi ends"},
    {"runs quoted out of the recipe's order",
     "  Setup.nsi:\n"
     "    SectionEnd\n"
     "    ...\n"
     "    Section\n",
     "line 4: these lines stand in Setup.nsi before the lines quoted above them"},
    {"a line the recipe never had",
     "  Setup.nsi:\n"
     "    Delete \"$INSTDIR\\ServiceLauncher.exe\"\n",
     "line 2: 'Delete \"$INSTDIR\\ServiceLauncher.exe\"' is not a line of Setup.nsi"},
    {"a quote from a file the release does not ship",
     "  Setup.nsi:\n"
     "    Section\n"
     "  installer/Setup.nsi:\n"
     "    Section\n",
     "line 3: quotes installer/Setup.nsi, which is not shipped beside the notes"},
    {"a quote with nothing under it",
     "  Setup.nsi:\n"
     "    Section\n"
     "  Then, from Setup.nsi:\n"
     "  and the text goes on.\n",
     "line 3: introduces a quote from Setup.nsi but quotes nothing"},
    {"a recipe the notes never quote", "Setup.nsi is beside these notes.\n",
     "Setup.nsi is shipped beside the notes but never quoted in them"},
};

TEST(RecipeQuotes, FindsEachWayAQuoteCanPartFromItsRecipe) {
  const Recipes recipes = {{"Setup.nsi", std::string(SetupNsi)}};
  for (const QuoteCase& test : QuoteCases) {
    SCOPED_TRACE(test.Name);
    const std::vector<std::string> errors = QuoteErrors(test.Notes, recipes);
    if (test.Error == nullptr) {
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
      ASSERT_EQ(errors.size(), 1U) << (errors.empty() ? "no error" : errors.back());
      EXPECT_NE(errors.front().find(test.Error), std::string::npos) << errors.front();
    }
  }
}

// What the release ships: the notes, and every recipe of installer/ beside them.
TEST(RecipeQuotes, TheNotesQuoteEachShippedRecipeAsItStands) {
  const std::filesystem::path source = SERVICELAUNCHER_SOURCE_DIR;
  Recipes recipes;
  for (const auto& entry : std::filesystem::directory_iterator(source / "installer")) {
    recipes.emplace(entry.path().filename().string(), FileText(entry.path()));
  }
  ASSERT_FALSE(recipes.empty());
  const std::string notes = FileText(source / "docs" / "installer-notes.txt");
  ASSERT_FALSE(notes.empty());
  for (const std::string& error : QuoteErrors(notes, recipes)) {
    ADD_FAILURE() << "docs/installer-notes.txt " << error;
  }
}

}  // namespace

}  // namespace servicelauncher
