// main() of the tests that need a Qt application: widgets run on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The browser engine's sandbox refuses to run as root, as CI does.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // for the browser module
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  return RUN_ALL_TESTS();
}

// Qt's browser engine frees some of its objects through a base of another size, which the
// address sanitizer reports; that is the engine's affair, not this program's.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
