/* The yardstick for listing a catalogue: the inih library parsing it and
 * building the product list that the program builds, each product section's
 * ID, "Nom", "FirmDef" and "FirmOpt" copied into a growing array, in a
 * process of its own. It prints how many products have a name. */
#include <ini.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

struct product {
    char *id, *name, *firm_def, *firm_opt;
};

struct product_list {
    struct product *items;
    size_t count, room;
    char section[5]; /* the product section being read, "" outside one */
};

static int is_product_section(const char *name)
{
    if (strlen(name) != 4)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (!isxdigit((unsigned char)name[i]))
            return 0;
    return 1;
}

static char *copy(const char *text)
{
    char *copied = strdup(text);
    if (!copied) {
        perror("inih_product_list");
        exit(1);
    }
    return copied;
}

/* A product's first key starts its entry; the first of two equal keys counts. */
static int add_key(void *user, const char *section, const char *key, const char *value)
{
    struct product_list *list = user;
    if (!is_product_section(section))
        return 1;
    if (strcmp(list->section, section) != 0) {
        if (list->count == list->room) {
            list->room = list->room ? 2 * list->room : 16;
            list->items = realloc(list->items, list->room * sizeof *list->items);
            if (!list->items) {
                perror("inih_product_list");
                exit(1);
            }
        }
        list->items[list->count++] = (struct product){copy(section), NULL, NULL, NULL};
        strcpy(list->section, section);
    }
    struct product *product = &list->items[list->count - 1];
    char **field = strcasecmp(key, "Nom") == 0       ? &product->name
                   : strcasecmp(key, "FirmDef") == 0 ? &product->firm_def
                   : strcasecmp(key, "FirmOpt") == 0 ? &product->firm_opt
                                                     : NULL;
    if (field && !*field)
        *field = copy(value);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s CATALOGUE\n", argv[0]);
        return 2;
    }
    struct product_list list = {NULL, 0, 0, ""};
    if (ini_parse(argv[1], add_key, &list) < 0) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    size_t named = 0;
    for (size_t i = 0; i < list.count; ++i)
        named += list.items[i].name && *list.items[i].name;
    printf("%zu\n", named);
    return 0;
}
