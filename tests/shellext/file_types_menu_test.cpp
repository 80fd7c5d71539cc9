// The context menu's entry for a file follows the program's `filetypes` value beside its "Path":
// the default list when the value is absent or names no extension.
#include "shell_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvella::test {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Quorvane\\korvella\\Settings";
constexpr wchar_t kValue[] = L"filetypes";

class FileTypesMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Saves the current value so that TearDown can put it back; if it is absent or cannot be
        // read, saved_ stays empty and TearDown deletes the value instead.
        wchar_t buffer[4096];
        DWORD bytes = sizeof buffer;
        if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kValue, RRF_RT_REG_SZ, nullptr, buffer, &bytes) ==
            ERROR_SUCCESS)
            saved_ = buffer;
        folder_ = std::make_unique<TempFolder>(L"korvella types");
        // The names mix letter case, so the cases below also show that matching ignores case:
        // "mkv;FLV" offers the entry for film.MKV and old.flv.
        for (const wchar_t* name : {L"clip.mp4", L"film.MKV", L"notes.txt", L"old.flv"}) folder_->File(name);
    }
    void TearDown() override {
        Store(saved_);
        folder_.reset();
        CoUninitialize();
    }
    // An empty optional removes the value. Otherwise the string is written with its terminating
    // zero counted: "txt" is (3 + 1) * 2 = 8 bytes.
    static void Store(const std::optional<std::wstring>& value) {
        if (!value) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kValue);
            return;
        }
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kValue, REG_SZ, value->c_str(),
                        static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
    }
    // Whether a right-click on the file adds the entry.
    bool Offered(const std::wstring& name) {
        ComPtr<IContextMenu> handler = ShellExtension::Get().NewHandler();
        EXPECT_EQ(InitializeHandler(handler.get(), ShellDataObject(folder_->path(), {name}).get()), S_OK);
        HMENU menu = CreatePopupMenu();
        // The menu starts empty and indexMenu is 0, so any inserted entry sits at position 0,
        // where the text is read.
        const HRESULT result = handler->QueryContextMenu(menu, 0, 100, 150, 0);
        char text[256] = {};
        GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
        DestroyMenu(menu);
        // The return value and the menu text must agree: reporting one command used without adding
        // the entry, or the reverse, fails here.
        EXPECT_EQ(result == 1, std::string(text) == "Convert To MP3...") << Utf8(name);
        return result == 1;
    }
    std::optional<std::wstring> saved_;
    std::unique_ptr<TempFolder> folder_;
};

TEST_F(FileTypesMenuTest, TheEntryIsOfferedForTheListedTypesOnly) {
    const struct {
        std::optional<std::wstring> value;
        bool mp4, mkv, txt, flv;
    } cases[] = {
        {std::nullopt, true, true, false, true},  // absent: the default list
        {L"mkv;FLV", false, true, false, true},
        {L"txt", false, false, true, false},
        {L";; ,", true, true, false, true},       // names none: the default list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? Utf8(*c.value) : "(absent)");
        // Each case overwrites the value before its four right-clicks, so no case depends on an
        // earlier one.
        Store(c.value);
        EXPECT_EQ(Offered(L"clip.mp4"), c.mp4);
        EXPECT_EQ(Offered(L"film.MKV"), c.mkv);
        EXPECT_EQ(Offered(L"notes.txt"), c.txt);
        EXPECT_EQ(Offered(L"old.flv"), c.flv);
    }
}

}  // namespace
}  // namespace korvella::test
