/*
 * Checks which mode and options a command gets from its method, using two services of one test
 * schema file. Each table row names a service, a method and the wanted values; the loop finds the
 * descriptor, derives the options and compares them. The mode is checked both directly and as
 * SchemaOptionsFor passes it on.
 */
#include "cli/api/inschema/method_mode.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "cli/api/inschema/schema_options.h"
#include "tarvix/inschematest/v1/widget.pb.h"

namespace tarvix::inschema {
namespace {

namespace t = tarvix::inschematest::v1;

TEST(SchemaOptionsFor, ModeParentNameAndPreflightFromTheMethod) {
  const google::protobuf::ServiceDescriptor* widgets = t::Widget::descriptor()->file()->FindServiceByName("WidgetService");
  const google::protobuf::ServiceDescriptor* gadgets = t::Widget::descriptor()->file()->FindServiceByName("GadgetService");
  struct Case {
    const google::protobuf::ServiceDescriptor* service;
    std::string method;
    MethodMode mode;
    bool parentFilled;
    bool unnamed;
    bool preflight = false;
  };
  // Both services have a PreflightCheck but only the widgets' one counts: the name is not enough,
  // the request also needs a singular context field of type PreflightCheckContext. Both gadget
  // rows expect unnamed, which belongs to the service and not to the method.
  const Case cases[] = {
      {widgets, "Get", MethodMode::Plain, false, false},
      {widgets, "GetByName", MethodMode::Plain, true, false},
      {widgets, "Create", MethodMode::Create, false, false},
      {widgets, "Update", MethodMode::Update, false, false},
      {widgets, "UpdateBulk", MethodMode::Update, false, false},
      {widgets, "List", MethodMode::Plain, true, false},
      {widgets, "Empty", MethodMode::Plain, false, false},
      {gadgets, "Create", MethodMode::Create, false, true},
      {widgets, "PreflightCheck", MethodMode::Plain, false, false, true},
      {gadgets, "PreflightCheck", MethodMode::Plain, false, true, false},
  };
  for (const Case& c : cases) {
    const google::protobuf::MethodDescriptor* m = c.service->FindMethodByName(c.method);
    // Ends the test on a misspelt method, since the lines below dereference m.
    ASSERT_NE(m, nullptr) << c.method;
    SchemaOptions got = SchemaOptionsFor(*m);
    std::string name = c.service->name() + "." + c.method;
    EXPECT_EQ(MethodModeOf(*m), c.mode) << name;
    EXPECT_EQ(got.mode, c.mode) << name;
    EXPECT_EQ(got.parentFilled, c.parentFilled) << name;
    EXPECT_EQ(got.resourceUnnamed, c.unnamed) << name;
    EXPECT_EQ(got.preflight, c.preflight) << name;
  }
}

}  // namespace
}  // namespace tarvix::inschema
