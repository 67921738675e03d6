#include <ini.h>

#include <cctype>
#include <cstdio>
#include <cstring>

// The yardstick for a first load: the inih library parsing a catalogue and
// counting its products (four hexadecimal digits, a non-empty "Nom") in a
// process of its own, with the least work a loader can do on top of parsing.

namespace {

bool IsProductSection(const char* name)
{
    if (std::strlen(name) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int CountProduct(void* user, const char* section, const char* key, const char* value)
{
    if (*value != '\0' && strcasecmp(key, "Nom") == 0 && IsProductSection(section))
        ++*static_cast<long*>(user);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CATALOGUE\n", argv[0]);
        return 2;
    }
    long products = 0;
    if (ini_parse(argv[1], CountProduct, &products) < 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%ld\n", products);
    return 0;
}
