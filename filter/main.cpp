// QuorlexFilter: designs analog filters, plots their responses and realises them as CAMs.
#include "filter/ui/FilterApp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // numbers in files are the C locale's
    QApplication::setApplicationName("QuorlexFilter");
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    FilterApp filterApp;
    if (!filterApp.InitInstance(arguments))
        return 1;
    int rc = app.exec();
    filterApp.ExitInstance();
    return rc;
}
