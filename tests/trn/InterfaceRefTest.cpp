/*
 * Pins down how TRN::InterfaceRef counts references, using an object that implements two
 * interfaces and adds one to an int owned by the test when it is destroyed. Tests keep a raw
 * pointer beside the references to read RefCount() while the object lives, and read the int once
 * it is gone. The cases run from copying and moving through adopting, empty references and
 * conversion between interfaces to copies made on several threads.
 */
#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class IGreeter : public TRN::IRefCounted {
 public:
  virtual std::string Greet() = 0;

 protected:
  // Protected, so that delete through an IGreeter* does not compile; the object has to go through
  // its reference count.
  ~IGreeter() = default;
};

class INamed : public TRN::IRefCounted {
 public:
  virtual std::string Name() = 0;

 protected:
  ~INamed() = default;
};

// Counts its own destructions so that tests see exactly when the last
// reference goes.
class Greeter final : public TRN::RefCountedImpl<IGreeter, INamed> {
 public:
  explicit Greeter(int* destructions) : destructions_(destructions) {}
  ~Greeter() override { ++*destructions_; }
  std::string Greet() override { return "hello"; }
  std::string Name() override { return "greeter"; }

 private:
  // Not owned: the destructor writes through it, so the int must outlive the object.
  int* destructions_;
};

TEST(InterfaceRefTest, CopiesAddReferencesAndDropsReleaseThem) {
  int destructions = 0;
  // A new object starts at a count of 0, and this raw pointer adds nothing to it; the first
  // InterfaceRef makes it 1.
  auto* greeter = new Greeter(&destructions);
  {
    TRN::InterfaceRef<IGreeter> first(greeter);
    EXPECT_EQ(greeter->RefCount(), 1u);
    {
      TRN::InterfaceRef<IGreeter> second(first);
      TRN::InterfaceRef<IGreeter> third;
      third = second;
      EXPECT_EQ(greeter->RefCount(), 3u);
      third.Reset();
      EXPECT_FALSE(third);
      EXPECT_EQ(greeter->RefCount(), 2u);
      // first and second hold the object here, so a reference lost or gained by the
      // self-assignment shows as a count other than 2.
      second = second;  // self-assignment keeps the reference
      EXPECT_EQ(greeter->RefCount(), 2u);
      EXPECT_EQ(second->Greet(), "hello");
    }
    EXPECT_EQ(greeter->RefCount(), 1u);
    EXPECT_EQ(destructions, 0);
  }
  // greeter dangles from here on, so only the int may be read.
  EXPECT_EQ(destructions, 1);
}

TEST(InterfaceRefTest, MovesHandTheReferenceOverWithoutCounting) {
  int destructions = 0;
  auto* greeter = new Greeter(&destructions);
  TRN::InterfaceRef<IGreeter> first(greeter);
  TRN::InterfaceRef<IGreeter> second(std::move(first));
  EXPECT_EQ(greeter->RefCount(), 1u);
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(second.Get(), greeter);

  TRN::InterfaceRef<IGreeter> third;
  third = std::move(second);
  EXPECT_EQ(greeter->RefCount(), 1u);
  EXPECT_FALSE(second);
  EXPECT_TRUE(third);

  // Assigning over a held reference releases the old object.
  int otherDestructions = 0;
  // The old greeter loses its only reference here and is destroyed at once, before Reset() touches
  // the new one.
  third = TRN::InterfaceRef<IGreeter>(new Greeter(&otherDestructions));
  EXPECT_EQ(destructions, 1);
  third.Reset();
  EXPECT_EQ(otherDestructions, 1);
}

TEST(InterfaceRefTest, AdoptTakesOverAReferenceAndDetachHandsItBack) {
  int destructions = 0;
  auto* greeter = new Greeter(&destructions);
  greeter->AddRef();  // the reference a factory would hand out
  {
    // Adopt takes the count of 1 as it is; the plain constructor would raise it to 2, and the
    // object would never be destroyed.
    auto adopted = TRN::InterfaceRef<IGreeter>::Adopt(greeter);
    EXPECT_EQ(greeter->RefCount(), 1u);
    // Detach empties the reference without releasing, so raw now carries the count of 1 and has to
    // be adopted again, or the object leaks.
    IGreeter* raw = adopted.Detach();
    EXPECT_FALSE(adopted);
    EXPECT_EQ(greeter->RefCount(), 1u);
    adopted = TRN::InterfaceRef<IGreeter>::Adopt(raw);
    EXPECT_EQ(greeter->RefCount(), 1u);
  }
  EXPECT_EQ(destructions, 1);
}

TEST(InterfaceRefTest, AnEmptyReferenceThrowsOnDereferenceButNotOnGet) {
  TRN::InterfaceRef<IGreeter> empty;
  TRN::InterfaceRef<IGreeter> fromNull(static_cast<IGreeter*>(nullptr));
  for (const auto* ref : {&empty, &fromNull}) {
    EXPECT_EQ(ref->Get(), nullptr);
    EXPECT_FALSE(*ref);
    EXPECT_TRUE(*ref == nullptr);
    try {
      (*ref)->Greet();
      ADD_FAILURE() << "-> on an empty reference did not throw";
    } catch (const TRN::NullInterfaceException& e) {
      EXPECT_STREQ(e.what(), "A NULL interface pointer has been dereferenced.");
    }
    // EXPECT_THROW also accepts a type derived from TRN::Exception.
    EXPECT_THROW(**ref, TRN::Exception);
  }
}

TEST(InterfaceRefTest, ConvertsToABaseInterfaceAndComparesByObject) {
  int destructions = 0;
  auto* greeter = new Greeter(&destructions);
  TRN::InterfaceRef<Greeter> concrete(greeter);
  TRN::InterfaceRef<IGreeter> asGreeter(concrete);
  // The copy above raised the count from 1 to 2; this move hands over concrete's share, so it
  // stays 2.
  TRN::InterfaceRef<INamed> asNamed = std::move(concrete);
  EXPECT_FALSE(concrete);
  EXPECT_EQ(greeter->RefCount(), 2u);
  EXPECT_EQ(asGreeter->Greet(), "hello");
  EXPECT_EQ(asNamed->Name(), "greeter");

  TRN::InterfaceRef<IGreeter> same(asGreeter);
  // Counts into the same int, which is declared first and so outlives the references.
  TRN::InterfaceRef<IGreeter> other(new Greeter(&destructions));
  EXPECT_TRUE(same == asGreeter);
  EXPECT_TRUE(same != other);
  EXPECT_TRUE(other != nullptr);
  EXPECT_NE(std::hash<TRN::InterfaceRef<IGreeter>>{}(same), std::hash<TRN::InterfaceRef<IGreeter>>{}(other));
}

// One count for every interface of the object: the last release through
// either of them destroys it, once.
TEST(InterfaceRefTest, ConcurrentCopiesThroughTwoInterfacesDestroyTheObjectOnce) {
  int destructions = 0;
  TRN::InterfaceRef<IGreeter> greeter(new Greeter(&destructions));
  // IGreeter and INamed are not related to each other, so the way from one to the other leads
  // through Greeter.
  TRN::InterfaceRef<INamed> named(static_cast<Greeter*>(greeter.Get()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captured by value, so each thread owns a reference through either interface; these must be
    // gone after the joins for the count to be back at 2.
    threads.emplace_back([greeter, named] {
      for (int i = 0; i < 10000; ++i) {
        TRN::InterfaceRef<IGreeter> a(greeter);
        TRN::InterfaceRef<INamed> b = named;
        TRN::InterfaceRef<INamed> c = std::move(b);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(static_cast<Greeter*>(greeter.Get())->RefCount(), 2u);
  greeter.Reset();
  EXPECT_EQ(destructions, 0);
  named.Reset();
  EXPECT_EQ(destructions, 1);
}

}  // namespace
