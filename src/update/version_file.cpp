/*
 * Parses a downloaded version file with the platform's MSXML 3.0 document and pulls out the
 * program version and primary download address. ReadVersionFile keeps COM open for its thread
 * through ComScope and loads the raw bytes as a byte array. It then walks Program_Info and
 * Web_Info/Download_URLs one direct child element at a time. A missing section throws EVersionFile
 * through RequiredChild, while a missing leaf or unreadable text becomes an empty string through
 * ChildText.
 */
#include "update/version_file.h"

#include <windows.h>
#include <objbase.h>
#include <msxml2.h>
#include <oleauto.h>

#include "win/com_ptr.h"

namespace korvella::update {
namespace {

using win::ComPtr;

// IXMLDOMDocument2 (for setProperty); the import libraries do not carry its identifier.
constexpr IID kIXMLDOMDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// COM for the calling thread, for as long as the reading takes.
class ComScope {
public:
    // SUCCEEDED also counts S_FALSE, which is returned when COM is already open on this thread;
    // each such success needs its own CoUninitialize, so the count stays balanced, while a failure
    // such as a different apartment mode skips it.
    ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool ok_;
};

std::string AnsiText(BSTR text) {
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0) return {};
    // The first call measures and the second fills; passing the length explicitly means no
    // terminating zero is counted or copied into the string.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The first direct child element of node named name, or nothing.
ComPtr<IXMLDOMNode> ChildElement(IXMLDOMNode* node, const wchar_t* name) {
    ComPtr<IXMLDOMNode> child;
    // Only direct children are searched and the first match in document order wins, so a deeper
    // element with the same name is never found.
    if (FAILED(node->get_firstChild(child.put()))) return {};
    while (child) {
        DOMNodeType type{};
        child->get_nodeType(&type);
        if (type == NODE_ELEMENT) {
            BSTR childName = nullptr;
            // The comparison is exact and case-sensitive against nodeName, which includes any
            // namespace prefix, so a prefixed element does not match.
            const bool match = SUCCEEDED(child->get_nodeName(&childName)) && childName && wcscmp(childName, name) == 0;
            SysFreeString(childName);
            if (match) return child;
        }
        ComPtr<IXMLDOMNode> next;
        if (FAILED(child->get_nextSibling(next.put()))) return {};
        // Moving into child releases the node just examined, so each sibling is held only while it
        // is inspected.
        child = std::move(next);
    }
    return {};
}

ComPtr<IXMLDOMNode> RequiredChild(IXMLDOMNode* node, const wchar_t* name, const char* what) {
    ComPtr<IXMLDOMNode> child = ChildElement(node, name);
    if (!child) throw EVersionFile(std::string("The version file has no ") + what + " element");
    return child;
}

std::string ChildText(IXMLDOMNode* node, const wchar_t* name) {
    ComPtr<IXMLDOMNode> child = ChildElement(node, name);
    if (!child) return {};
    BSTR text = nullptr;
    // A present element whose text cannot be read is treated like a missing one, giving an empty
    // value rather than an error.
    if (FAILED(child->get_text(&text))) return {};
    std::string out = AnsiText(text);
    SysFreeString(text);
    return out;
}

}  // namespace

VersionFileValues ReadVersionFile(const std::string& bytes) {
    ComScope com;
    ComPtr<IXMLDOMDocument2> document;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIXMLDOMDocument2,
                                document.put_void())))
        throw EVersionFile("The XML parser is not available");
    // A synchronous load makes load return only after parsing has finished, so its result can be
    // checked immediately and the array destroyed right after.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    // A downloaded file must not make the parser fetch or expand anything else.
    document->put_resolveExternals(VARIANT_FALSE);
    VARIANT prohibit{};
    prohibit.vt = VT_BOOL;
    prohibit.boolVal = VARIANT_TRUE;
    BSTR prohibitName = SysAllocString(L"ProhibitDTD");
    // The property call's result is ignored, so loading goes on with whatever the parser supports.
    document->setProperty(prohibitName, prohibit);  // older parsers lack it; nothing else to do then
    SysFreeString(prohibitName);

    // The bytes as they came, so that the parser detects their encoding itself.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) throw EVersionFile("Out of memory");
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    VARIANT source{};
    source.vt = VT_ARRAY | VT_UI1;
    source.parray = array;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document->load(source, &loaded);
    SafeArrayDestroy(array);
    if (FAILED(hr) || loaded != VARIANT_TRUE) throw EVersionFile("The version file is not well-formed XML");

    ComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.put())) || !root)
        throw EVersionFile("The version file is not well-formed XML");
    ComPtr<IXMLDOMNode> rootNode;
    root->QueryInterface(IID_IXMLDOMNode, rootNode.put_void());

    VersionFileValues values;
    // Program_Info is required before Web_Info, so when both are missing the error names
    // Program_Info.
    ComPtr<IXMLDOMNode> programInfo = RequiredChild(rootNode.get(), L"Program_Info", "Program_Info");
    values.version = ChildText(programInfo.get(), L"Program_Version");
    ComPtr<IXMLDOMNode> webInfo = RequiredChild(rootNode.get(), L"Web_Info", "Web_Info");
    ComPtr<IXMLDOMNode> urls = RequiredChild(webInfo.get(), L"Download_URLs", "Download_URLs");
    values.downloadUrl = ChildText(urls.get(), L"Primary_Download_URL");
    return values;
}

}  // namespace korvella::update
