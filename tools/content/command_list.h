// The content tool's subcommands, one line each, in the order `--help` lists them.
// BRANNOC_CONTENT_COMMAND(F) names `Command F();`, defined in the command's own source file.
// (No include guard: command_table.cpp reads this list twice.)
BRANNOC_CONTENT_COMMAND(EncodeCommand)
BRANNOC_CONTENT_COMMAND(DecodeCommand)
BRANNOC_CONTENT_COMMAND(Md5Command)
BRANNOC_CONTENT_COMMAND(CheckCommand)
BRANNOC_CONTENT_COMMAND(IndexCommand)
BRANNOC_CONTENT_COMMAND(PackageCommand)
BRANNOC_CONTENT_COMMAND(BundleCommand)
BRANNOC_CONTENT_COMMAND(ManifestCommand)
