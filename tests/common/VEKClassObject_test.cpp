/*
 * Exercises the name-keyed class registry. named() hands out one shared object per name, whether
 * or not that name is registered yet. registerClass() fills that object with a parent name and a
 * factory, and create<T>() and isSubclassOfClass() read them back. Registrations last for the
 * whole process, so each test uses names of its own.
 */
#include "trelis/VEKClassObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Shape {
  virtual ~Shape() = default;
  virtual const char* kind() const { return "shape"; }
};
struct Circle : Shape {
  const char* kind() const override { return "circle"; }
};
}  // namespace

TEST(VEKClassObject, NamesAreInternedBeforeAndAfterRegistration) {
  // The registry lives as long as the process: a name of its own for each run of this test
  // (--gtest_repeat) keeps the first mention a first mention.
  static int run = 0;
  const std::string name = "TestLateShape" + std::to_string(++run);
  // Asking for a name before it is registered already yields an object, but it reports itself
  // unregistered and has no factory to build from.
  auto early = VEKClassObject::named(name);
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->isRegistered());
  EXPECT_EQ(early->create<Shape>(), nullptr);

  auto registered = VEKClassObject::registerClass<Shape>(name, "", [] { return std::make_shared<Shape>(); });
  // Registration fills the object that named() gave out earlier rather than making a second one,
  // so a pointer taken early stays valid and becomes usable.
  EXPECT_EQ(registered, early);
  EXPECT_TRUE(early->isRegistered());
  ASSERT_TRUE(early->create<Shape>());
  EXPECT_STREQ(early->create<Shape>()->kind(), "shape");
  // The empty name is refused instead of interned.
  EXPECT_EQ(VEKClassObject::named(""), nullptr);
}

TEST(VEKClassObject, SubclassTestFollowsTheParentChain) {
  auto base = VEKClassObject::registerClass<Shape>("TestShape", "", [] { return std::make_shared<Shape>(); });
  auto circle =
      VEKClassObject::registerClass<Shape>("TestCircle", "TestShape", [] { return std::make_shared<Circle>(); });
  auto ring = VEKClassObject::registerClass<Shape>("TestRing", "TestCircle", [] { return std::make_shared<Circle>(); });
  // A null factory still registers the class; only create() gives nothing for it.
  auto other = VEKClassObject::registerClass<Shape>("TestOther", "", nullptr);

  // The relation is reflexive and follows parents upward only: TestRing reaches TestShape through
  // TestCircle, never the other way round.
  EXPECT_TRUE(base->isSubclassOfClass(base));
  EXPECT_TRUE(circle->isSubclassOfClass(base));
  EXPECT_TRUE(ring->isSubclassOfClass(base));
  EXPECT_FALSE(base->isSubclassOfClass(circle));
  EXPECT_FALSE(other->isSubclassOfClass(base));
  EXPECT_FALSE(circle->isSubclassOfClass(nullptr));
  EXPECT_EQ(circle->superclass(), base);
  EXPECT_STREQ(ring->create<Shape>()->kind(), "circle");
  EXPECT_EQ(other->create<Shape>(), nullptr);
}

TEST(VEKClassObject, FactoryOfAnotherBaseTypeAndParentCyclesAreHarmless) {
  auto circle = VEKClassObject::registerClass<Circle>("TestTypedCircle", "", [] { return std::make_shared<Circle>(); });
  // create<T>() yields an object only when T is the type the factory was registered with, so a
  // Circle factory asked for a Shape gives null.
  EXPECT_EQ(circle->create<Shape>(), nullptr);
  EXPECT_TRUE(circle->create<Circle>());

  // A and B name each other as parents, so the parent walk must stop on the loop instead of
  // spinning, while still finding B as A's direct parent.
  auto a = VEKClassObject::registerClass<Shape>("TestCycleA", "TestCycleB", nullptr);
  auto b = VEKClassObject::registerClass<Shape>("TestCycleB", "TestCycleA", nullptr);
  auto unrelated = VEKClassObject::named("TestCycleTarget");
  EXPECT_FALSE(a->isSubclassOfClass(unrelated));
  EXPECT_TRUE(a->isSubclassOfClass(b));
}
