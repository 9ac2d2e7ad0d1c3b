#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One application for every wizard test, on the offscreen platform unless the
// environment asks for another. The user's configuration folder is a temporary
// one, so that no test reads or writes the settings of the person running it.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    if (!configHome.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
