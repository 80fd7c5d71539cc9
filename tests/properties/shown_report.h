#pragma once
// What the file properties window shows, read from the view that shows it: the browser's page
// where this machine has an HTML engine, the plain-text view where it has none (Wine without
// Gecko). Tests expect the one view or the other by asking HtmlEngineHere.
#include <windows.h>
#include <mshtml.h>

#include <string>

#include "media/MyWebBrowser.h"
#include "media/properties.h"
#include "win/com_ptr.h"
#include "win/text.h"

namespace korvella::test {

// Whether an HTML document can be made here, which the browser needs to show a page.
inline bool HtmlEngineHere() {
    constexpr CLSID htmlDocument = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};
    const HRESULT ole = OleInitialize(nullptr);
    win::ComPtr<IUnknown> engine;
    const bool here = SUCCEEDED(CoCreateInstance(htmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                 engine.put_void()));
    engine.reset();
    if (SUCCEEDED(ole)) OleUninitialize();
    return here;
}

// The text of the page a browser shows (its body's text); empty when it shows none.
inline std::string PageText(IWebBrowser2* browser) {
    win::ComPtr<IDispatch> document;
    win::ComPtr<IHTMLDocument2> html;
    win::ComPtr<IHTMLElement> body;
    BSTR text = nullptr;
    if (!browser || FAILED(browser->get_Document(document.put())) || !document ||
        FAILED(document->QueryInterface(IID_IHTMLDocument2, html.put_void())) ||
        FAILED(html->get_body(body.put())) || !body || FAILED(body->get_innerText(&text)) || !text)
        return {};
    const std::string page = win::WideToUtf8(std::wstring_view(text, SysStringLen(text)));
    SysFreeString(text);
    return page;
}

// The report the window shows, with every line ending in "\n" whichever view shows it.
inline std::string ShownReport(const media::TFileInfo& info) {
    std::string text;
    if (info.TextView()) {
        text.resize(static_cast<size_t>(GetWindowTextLengthA(info.TextView())) + 1);
        text.resize(static_cast<size_t>(GetWindowTextA(info.TextView(), text.data(), static_cast<int>(text.size()))));
    } else if (info.WebBrowser()) {
        text = PageText(info.WebBrowser()->Browser());
    }
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') lines += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n') lines += '\n';
    }
    return lines;
}

// Empties the view, so that a report shown later is seen to be new.
inline void ClearShownReport(media::TFileInfo& info) {
    if (info.TextView()) SetWindowTextA(info.TextView(), "");
    else if (info.WebBrowser()) media::writehtml("<html></html>", info.WebBrowser()->Browser());
}

}  // namespace korvella::test
