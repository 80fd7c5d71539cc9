// The handler as the shell drives it for one right-click: Initialize with the shell's own
// data object, QueryContextMenu on a real popup menu, GetCommandString.
#include "shell_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvella::test {
namespace {

constexpr char kFileEntry[] = "Convert To MP3...";
constexpr char kFolderEntry[] = "Convert this folder`s FLV Files To MP3...";
constexpr UINT kCmfDefaultOnly = 0x1, kCmfVerbsOnly = 0x2, kCmfExplore = 0x4, kCmfNoVerbs = 0x8,
               kCmfCanRename = 0x10;
constexpr UINT kIdFirst = 100;

// A popup menu that already holds two entries; the handler inserts between them.
struct Menu {
    Menu() {
        handle = CreatePopupMenu();
        AppendMenuA(handle, MF_STRING, 1, "before");
        AppendMenuA(handle, MF_STRING, 2, "after");
    }
    ~Menu() { DestroyMenu(handle); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < GetMenuItemCount(handle); ++i) {
            char text[256] = {};
            GetMenuStringA(handle, i, text, sizeof text, MF_BYPOSITION);
            texts.push_back(text);
        }
        return texts;
    }
    HMENU handle;
};

class ContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        folder_ = std::make_unique<TempFolder>(L"korvella menu");
        for (const wchar_t* name : {L"MOVIE.FLV", L"movie.flv.bak", L"movie", L"notes.txt", L"a.flv", L"b.flv"})
            folder_->File(name);
        folder_->Folder(L"sub");
        folder_->Folder(L"x.flv");
    }
    void TearDown() override {
        folder_.reset();
        CoUninitialize();
    }
    ComPtr<IContextMenu> HandlerFor(const std::vector<std::wstring>& names) {
        ComPtr<IContextMenu> handler = ShellExtension::Get().NewHandler();
        EXPECT_EQ(InitializeHandler(handler.get(), ShellDataObject(folder_->path(), names).get()), S_OK);
        return handler;
    }
    std::unique_ptr<TempFolder> folder_;
};

TEST_F(ContextMenuTest, EntriesFollowTheFirstSelectedItemAndTheFlags) {
    struct Case {
        std::vector<std::wstring> selection;
        UINT flags;
        std::vector<std::string> inserted;  // top to bottom
    };
    const Case cases[] = {
        {{L"MOVIE.FLV"}, 0, {kFileEntry}},
        {{L"movie.flv.bak"}, 0, {}},
        {{L"movie"}, 0, {}},
        {{L"notes.txt", L"a.flv", L"b.flv"}, 0, {}},          // only the first item decides
        {{L"a.flv", L"notes.txt", L"sub"}, 0, {kFileEntry}},
        {{L"sub", L"notes.txt"}, 0, {kFolderEntry}},
        {{L"x.flv"}, 0, {kFolderEntry, kFileEntry}},          // a folder named like a clip
        {{L"MOVIE.FLV"}, kCmfDefaultOnly, {}},
        {{L"MOVIE.FLV"}, kCmfVerbsOnly, {}},
        {{L"MOVIE.FLV"}, kCmfNoVerbs, {}},
        {{L"MOVIE.FLV"}, kCmfDefaultOnly | kCmfExplore, {kFileEntry}},
        {{L"sub"}, kCmfExplore, {kFolderEntry}},
        {{L"MOVIE.FLV"}, kCmfCanRename, {kFileEntry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.selection.front()) + " flags " + std::to_string(c.flags));
        ComPtr<IContextMenu> handler = HandlerFor(c.selection);
        Menu menu;
        const HRESULT result = handler->QueryContextMenu(menu.handle, 1, kIdFirst, kIdFirst + 50, c.flags);

        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.inserted.begin(), c.inserted.end());
        expected.push_back("after");
        EXPECT_EQ(menu.Texts(), expected);
        EXPECT_EQ(result, c.inserted.empty() ? 0 : 1);  // command identifiers used
        for (size_t i = 0; i < c.inserted.size(); ++i)
            EXPECT_EQ(GetMenuItemID(menu.handle, static_cast<int>(1 + i)), kIdFirst);

        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_CHECKMARKS;
        ASSERT_TRUE(GetMenuItemInfoA(menu.handle, 1, TRUE, &item));
        if (c.inserted.empty()) continue;
        // The image sits on the entry at indexMenu: the 16 x 16, 24-bit "contexticon".
        ASSERT_NE(item.hbmpUnchecked, nullptr);
        EXPECT_EQ(item.hbmpChecked, nullptr);
        DIBSECTION dib{};
        ASSERT_EQ(GetObjectW(item.hbmpUnchecked, sizeof dib, &dib), static_cast<int>(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmWidth, 16);
        EXPECT_EQ(dib.dsBm.bmHeight, 16);
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
    }
}

TEST_F(ContextMenuTest, WithoutASelectionNothingIsAdded) {
    ComPtr<IContextMenu> handler = ShellExtension::Get().NewHandler();
    Menu menu;
    EXPECT_EQ(handler->QueryContextMenu(menu.handle, 0, kIdFirst, kIdFirst + 50, 0), 0);
    EXPECT_EQ(menu.Texts(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(ContextMenuTest, InitializeReplacesTheSelectionOnlyWhenTheDataObjectDeliversOne) {
    ComPtr<IContextMenu> handler = ShellExtension::Get().NewHandler();
    EXPECT_EQ(InitializeHandler(handler.get(), nullptr), E_INVALIDARG);

    ASSERT_EQ(InitializeHandler(handler.get(), ShellDataObject(folder_->path(), {L"a.flv"}).get()), S_OK);
    // A data object without a drop list: its error comes back and the selection stays.
    EXPECT_EQ(InitializeHandler(handler.get(), DropListDataObject({}, false).get()), DV_E_FORMATETC);
    {
        Menu menu;
        EXPECT_EQ(handler->QueryContextMenu(menu.handle, 0, kIdFirst, kIdFirst, 0), 1);
    }
    // A delivered selection replaces the old one.
    ASSERT_EQ(InitializeHandler(handler.get(), ShellDataObject(folder_->path(), {L"notes.txt"}).get()), S_OK);
    Menu menu;
    EXPECT_EQ(handler->QueryContextMenu(menu.handle, 0, kIdFirst, kIdFirst, 0), 0);
}

TEST_F(ContextMenuTest, EachHandlerKeepsItsOwnSelection) {
    ComPtr<IContextMenu> folderHandler = HandlerFor({L"sub"});
    ComPtr<IContextMenu> textHandler = HandlerFor({L"notes.txt"});
    Menu menu;
    EXPECT_EQ(folderHandler->QueryContextMenu(menu.handle, 0, kIdFirst, kIdFirst, 0), 1);
    EXPECT_EQ(menu.Texts(), (std::vector<std::string>{kFolderEntry, "before", "after"}));
}

TEST_F(ContextMenuTest, APathLongerThanMaxPathIsReadWhole) {
    // Cut at MAX_PATH, this name would lose its ".flv" and get no entry.
    const std::wstring longPath = folder_->path() + L"\\" + std::wstring(300, L'd') + L"\\clip.flv";
    ComPtr<IContextMenu> handler = ShellExtension::Get().NewHandler();
    ASSERT_EQ(InitializeHandler(handler.get(), DropListDataObject({longPath}).get()), S_OK);
    Menu menu;
    EXPECT_EQ(handler->QueryContextMenu(menu.handle, 0, kIdFirst, kIdFirst, 0), 1);
}

// The file manager asks in both character widths. Help text in either; the command exists
// (validate); it has no language-independent verb. The buffer starts as 31 'x' and a zero (in
// the request's character width) and must hold exactly what is expected afterwards: nothing
// written beyond cchMax, nothing at all where nothing is answered.
TEST_F(ContextMenuTest, CommandStringsInBothWidths) {
    ComPtr<IContextMenu> handler = HandlerFor({L"a.flv"});
    struct Case {
        UINT_PTR command;
        UINT type;
        UINT size;
        HRESULT result;
        std::wstring buffer;  // the 31 characters before the final zero, after the call
    };
    const std::wstring untouched(31, L'x');
    const std::wstring fullText = std::wstring(L"Convert FLV Files To MP3...\0xxx", 31);
    const std::wstring cutText = std::wstring(L"Conv\0", 5) + std::wstring(26, L'x');
    const Case cases[] = {
        {0, GCS_HELPTEXTA, 32, S_OK, fullText},
        {0, GCS_HELPTEXTA, 5, S_OK, cutText},
        {0, GCS_HELPTEXTA, 0, S_OK, untouched},
        {0, GCS_HELPTEXTW, 32, S_OK, fullText},
        {0, GCS_HELPTEXTW, 5, S_OK, cutText},
        {0, GCS_HELPTEXTW, 0, S_OK, untouched},
        {0, GCS_VALIDATEA, 32, S_OK, untouched},
        {0, GCS_VALIDATEW, 32, S_OK, untouched},
        {0, GCS_VERBA, 32, E_NOTIMPL, untouched},
        {0, GCS_VERBW, 32, E_NOTIMPL, untouched},
        {0, GCS_VERBICONW, 32, E_NOTIMPL, untouched},
        {0, 0x7, 32, E_INVALIDARG, untouched},  // no such request
        {1, GCS_HELPTEXTA, 32, E_INVALIDARG, untouched},
        {1, GCS_HELPTEXTW, 32, E_INVALIDARG, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command) + " type " + std::to_string(c.type) + " size " +
                     std::to_string(c.size));
        std::wstring after;
        if (c.type & GCS_UNICODE) {
            wchar_t buffer[32];
            std::fill(buffer, buffer + 31, L'x');
            buffer[31] = L'\0';
            EXPECT_EQ(handler->GetCommandString(c.command, c.type, nullptr, reinterpret_cast<char*>(buffer), c.size),
                      c.result);
            after.assign(buffer, 31);
        } else {
            char buffer[32];
            std::fill(buffer, buffer + 31, 'x');
            buffer[31] = '\0';
            EXPECT_EQ(handler->GetCommandString(c.command, c.type, nullptr, buffer, c.size), c.result);
            after.assign(buffer, buffer + 31);
        }
        EXPECT_EQ(after, c.buffer);
    }
}

}  // namespace
}  // namespace korvella::test
