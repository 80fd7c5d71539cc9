// The module's COM entry points: the class factory, the unload counters, and the resources.
#include "shell_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace korvella::test {
namespace {

// Each test runs in a single-threaded apartment. dll is the one ShellExtension that Get returns,
// shared by every test, so the unload counters carry over between tests.
class ClassFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
    const ShellExtension& dll = ShellExtension::Get();
};

TEST_F(ClassFactoryTest, DllGetClassObjectServesOnlyTheHandlerClass) {
    // out starts non-null so the test can see that a refusal clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(dll.GetClassObject(CLSID_ShellLink, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    // The handler's class with an interface other than IClassFactory or IUnknown gives
    // E_NOINTERFACE.
    EXPECT_EQ(dll.GetClassObject(HandlerClsid(), IID_IContextMenu, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    for (REFIID iid : {IID_IClassFactory, IID_IUnknown}) {
        ComPtr<IUnknown> factory;
        EXPECT_EQ(dll.GetClassObject(HandlerClsid(), iid, factory.put_void()), S_OK);
        EXPECT_TRUE(factory);
    }
    // With every factory released, the module may unload again.
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);
}

TEST_F(ClassFactoryTest, CreateInstanceRefusals) {
    ComPtr<IClassFactory> factory = dll.Factory();
    // A null out pointer gives E_POINTER before any other check.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, nullptr), E_POINTER);

    IUnknown* someOuter = factory.get();  // any object will do as a would-be outer object
    for (REFIID iid : {IID_IUnknown, IID_IContextMenu}) {
        void* out = reinterpret_cast<void*>(1);
        // Any outer object is refused with CLASS_E_NOAGGREGATION, even when IUnknown is asked for.
        EXPECT_EQ(factory->CreateInstance(someOuter, iid, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(out, nullptr);
    }

    // An interface the handler lacks: refused, and the new handler is gone again.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    factory.reset();
    // S_OK here shows the handler built for the refused interface was released.
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);
}

// COM identity: asking any of the handler's interfaces for IUnknown must return the same pointer.
TEST_F(ClassFactoryTest, HandlerInterfacesShareOneIdentityAndSupportErrorInfo) {
    ComPtr<IContextMenu> handler = dll.NewHandler();
    ComPtr<IUnknown> identity;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
    for (REFIID iid : {IID_IShellExtInit, IID_IContextMenu, IID_ISupportErrorInfo}) {
        ComPtr<IUnknown> asked, back;
        ASSERT_EQ(handler->QueryInterface(iid, asked.put_void()), S_OK);
        ASSERT_EQ(asked->QueryInterface(IID_IUnknown, back.put_void()), S_OK);
        EXPECT_EQ(back.get(), identity.get());
    }
    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(handler->QueryInterface(IID_ISupportErrorInfo, errorInfo.put_void()), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IContextMenu), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IShellExtInit), S_OK);
    // S_FALSE for an interface the handler does not implement.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDataObject), S_FALSE);
    ComPtr<IDataObject> none;
    EXPECT_EQ(handler->QueryInterface(IID_IDataObject, none.put_void()), E_NOINTERFACE);
}

// CanUnloadNow returns S_FALSE while a factory reference, a live handler or a server lock remains.
TEST_F(ClassFactoryTest, CanUnloadOnlyWhenNothingIsHeld) {
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory = dll.Factory();
    EXPECT_EQ(dll.CanUnloadNow(), S_FALSE);  // a factory reference
    ComPtr<IContextMenu> handler;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, handler.put_void()), S_OK);
    factory.reset();
    EXPECT_EQ(dll.CanUnloadNow(), S_FALSE);  // a live handler
    handler.reset();
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);

    factory = dll.Factory();
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(dll.CanUnloadNow(), S_FALSE);  // a lock
    // The lock is released through a different factory reference, so the lock count belongs to the
    // module, not to a factory.
    dll.Factory()->LockServer(FALSE);
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);
}

// 10000 create-and-release cycles in one thread, then 4 threads of 2500 each; every count must
// return to zero.
TEST_F(ClassFactoryTest, ManyCreateReleaseCyclesLeaveNothingCounted) {
    ComPtr<IClassFactory> factory = dll.Factory();
    for (int i = 0; i < 10000; ++i) {
        ComPtr<IContextMenu> handler;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, handler.put_void()), S_OK);
        ComPtr<IShellExtInit> init;
        ASSERT_EQ(handler->QueryInterface(IID_IShellExtInit, init.put_void()), S_OK);
    }
    factory.reset();
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);

    // Shell threads create and release at the same time; the counters are shared.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            // Each thread enters its own apartment; the results here are not checked.
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            for (int i = 0; i < 2500; ++i) {
                ComPtr<IClassFactory> f = dll.Factory();
                ComPtr<IContextMenu> handler;
                f->CreateInstance(nullptr, IID_IContextMenu, handler.put_void());
            }
            CoUninitialize();
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(dll.CanUnloadNow(), S_OK);
}

TEST_F(ClassFactoryTest, ModuleResources) {
    HRSRC description = FindResourceW(dll.module(), L"DESCRIPTION", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    ASSERT_NE(description, nullptr);
    const wchar_t expected[] = L"Quorvane Shell Extension Menu";  // with its terminating zero
    // The resource must be exactly the wide string, byte for byte, with nothing after the
    // terminator.
    ASSERT_EQ(SizeofResource(dll.module(), description), sizeof expected);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(dll.module(), description)), expected, sizeof expected), 0);

    HRSRC bitmap = FindResourceW(dll.module(), L"contexticon", MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    ASSERT_NE(bitmap, nullptr);
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(dll.module(), bitmap)));
    // A positive height of 16 means a bottom-up 16 by 16 bitmap, at 24 bits per pixel.
    EXPECT_EQ(header->biWidth, 16);
    EXPECT_EQ(header->biHeight, 16);
    EXPECT_EQ(header->biBitCount, 24);
}

}  // namespace
}  // namespace korvella::test
