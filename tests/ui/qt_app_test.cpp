// One QApplication for the whole binary, on the offscreen platform that CTest sets.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtApplication : public testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);  // kept until the process ends
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const registered = testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
