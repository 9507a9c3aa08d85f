// Writes the account-set template kvztmp.dat from the schema and the template rows.
// Usage: mktemplate <output path>

#include "store/sql.h"
#include "store/templatedata.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mktemplate <output path>\n");
        return 2;
    }
    try {
        store::buildTemplateFile(args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mktemplate: %s\n", e.what());
        return 1;
    }
    return 0;
}
