/*
 * Holds the table of subcommands and dispatches a command line to one of them. The table is
 * generated from command_list.h, so a command added there is declared, listed and found without a
 * change here. RunContentTool answers requests for help itself, then hands the remaining arguments
 * to the command's Run and turns exceptions into a message and an exit status.
 */
#include <algorithm>
#include <iomanip>

#include "tools/content/content_tool.h"

namespace Brannoc::Tools {

// The first reading of the list declares the functions, and the second, inside the table, calls
// them. The macro is undefined after each so that it can take its other meaning.
#define BRANNOC_CONTENT_COMMAND(F) Command F();
#include "tools/content/command_list.h"
#undef BRANNOC_CONTENT_COMMAND

const std::vector<Command>& Commands() {
  // Built once, on the first call, and never changed, so the pointers Find returns stay valid.
  static const std::vector<Command> table = {
#define BRANNOC_CONTENT_COMMAND(F) F(),
#include "tools/content/command_list.h"
#undef BRANNOC_CONTENT_COMMAND
  };
  return table;
}

namespace {

const Command* Find(std::string_view name) {
  for (const Command& command : Commands())
    if (command.Name == name) return &command;
  return nullptr;
}

void PrintUsage(std::ostream& out) {
  out << "Usage: brannoc-content COMMAND [ARGS...]\n"
         "       brannoc-content help [COMMAND]\n\n"
         "Makes and checks the game's settings files: JSON sources to the binary files the game\n"
         "reads, and back; their MD5 digests; the settings index; the package's resources.\n\n"
         "Commands:\n";
  std::size_t width = 0;
  // The longest name sets the column: with 8 letters, each summary starts after 2 + 10 characters.
  for (const Command& command : Commands()) width = std::max(width, command.Name.size());
  for (const Command& command : Commands())
    out << "  " << std::left << std::setw(static_cast<int>(width) + 2) << command.Name << command.Summary << "\n";
  out << "\nSettings types: GeneralSettings, LevelPack, LocaleData, ResourcesSettingsMd5Info; told by the\n"
         "file name when not given: GeneralSettings, LevelPack_N, Locale_xx, ResourcesSettingsInfo.\n\n"
         "Exit status: 0 success; 1 when check finds a difference; 2 for bad input, with a message on\n"
         "standard error naming the file and what is wrong.\n";
}

void PrintCommandHelp(const Command& command, std::ostream& out) {
  out << "Usage: brannoc-content " << command.Name << " " << command.Usage << "\n\n" << command.Help;
}

}  // namespace

int RunContentTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    // Help nobody asked for goes to the error stream with a failing status; requested help goes to
    // the output with success.
    PrintUsage(err);
    return kExitBadInput;
  }
  const std::string& name = args.front();
  if (name == "--help" || name == "-h" || name == "help") {
    // Only the word help takes a command name; after --help or -h further arguments are ignored.
    if (args.size() > 1 && name == "help") {
      const Command* command = Find(args[1]);
      if (!command) {
        err << "brannoc-content: unknown command \"" << args[1] << "\" (see brannoc-content --help)\n";
        return kExitBadInput;
      }
      PrintCommandHelp(*command, out);
      return kExitOk;
    }
    PrintUsage(out);
    return kExitOk;
  }
  const Command* command = Find(name);
  if (!command) {
    err << "brannoc-content: unknown command \"" << name << "\" (see brannoc-content --help)\n";
    return kExitBadInput;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Looked for anywhere among the arguments and before Run, so asking for help never starts the
  // command's work.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end() || std::find(rest.begin(), rest.end(), "-h") != rest.end()) {
    PrintCommandHelp(*command, out);
    return kExitOk;
  }
  CommandIo io{out, err};
  try {
    // The command's own status is passed on, which is how check can return 1.
    return command->Run(rest, io);
  } catch (const ToolError& e) {
    err << "brannoc-content " << command->Name << ": " << e.what() << "\n";
    return kExitBadInput;
  } catch (const std::exception& e) {
    // File-system failures and the like: still the input's (or the disk's) fault, not a crash.
    err << "brannoc-content " << command->Name << ": " << e.what() << "\n";
    return kExitBadInput;
  }
}

}  // namespace Brannoc::Tools
