// Prints skorvalin-cli's table of commands for the check that the man page
// and the completions name what the program takes, one line each:
//   command NAME USAGE...
//   option NAME --OPTION [VALUE]

#include "CommandTable.h"

#include <cstdio>

int main()
{
    for (const skorvalin::cli::CommandRow& row : skorvalin::cli::CommandTable()) {
        std::printf("command %s %s\n", row.Name, row.Usage);
        for (const skorvalin::cli::OptionRow& option : row.Options)
            if (option.Name[0] == '-')
                std::printf("option %s %s%s%s\n", row.Name, option.Name, option.Value ? " " : "",
                            option.Value ? option.Value : "");
    }
}
