// The two programs users get, x86_64 (QN_EXE) and i686 (QN_EXE_I686), read as
// files: what Windows XP checks before it runs a line of them (the manifest),
// what a download costs (the size) and which version they say they are.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char kAsmV1[] = "urn:schemas-microsoft-com:asm.v1";
const char kAsmV2[] = "urn:schemas-microsoft-com:asm.v2";

struct Shipped {
  const char* env;
  const char* arch;
};
const Shipped kShipped[] = {{"QN_EXE", "x86_64"}, {"QN_EXE_I686", "i686"}};

std::string pathOf(const Shipped& s) {
  const char* p = getenv(s.env);
  return p ? p : "";
}

// A Linux path from the test's environment as Wine's Z: drive shows it.
std::string windowsPath(std::string p) {
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p.size() && p[0] == '\\' ? "Z:" + p : p;
}

class Image {
public:
  explicit Image(const std::string& path)
      : module_(LoadLibraryExA(windowsPath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~Image() {
    if (module_) FreeLibrary(module_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  bool loaded() const { return module_ != nullptr; }
  std::string resource(LPCSTR name, LPCSTR type) const {
    HRSRC r = FindResourceA(module_, name, type);
    HGLOBAL g = r ? LoadResource(module_, r) : nullptr;
    const char* p = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    return p ? std::string(p, SizeofResource(module_, r)) : std::string();
  }

private:
  HMODULE module_;
};

// An element of a manifest: its local name, the namespace it is in, the
// namespace declarations it carries and its other attributes.
struct Element {
  std::string name, ns;
  std::vector<std::string> declared;
  std::map<std::string, std::string> attrs;
  std::string parentName, parentNs;
};

// Enough of XML for a manifest: tags, attributes, namespace scopes; the
// declaration and comments are skipped. Empty when it is not well formed.
std::vector<Element> elementsOf(const std::string& xml) {
  std::vector<Element> out;
  std::vector<std::pair<Element, std::map<std::string, std::string>>> open;  // with its scope
  size_t i = 0;
  auto fail = [&] { return std::vector<Element>(); };
  while ((i = xml.find('<', i)) != std::string::npos) {
    if (xml.compare(i, 2, "<?") == 0) {
      i = xml.find("?>", i);
      if (i == std::string::npos) return fail();
      continue;
    }
    if (xml.compare(i, 4, "<!--") == 0) {
      i = xml.find("-->", i);
      if (i == std::string::npos) return fail();
      continue;
    }
    const size_t end = xml.find('>', i);
    if (end == std::string::npos) return fail();
    std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag[0] == '/') {
      if (open.empty()) return fail();
      open.pop_back();
      continue;
    }
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) tag.pop_back();
    size_t p = tag.find_first_of(" \t\r\n");
    std::string qname = tag.substr(0, p);
    std::map<std::string, std::string> scope = open.empty() ? std::map<std::string, std::string>()
                                                            : open.back().second;
    Element e;
    while (p != std::string::npos && (p = tag.find_first_not_of(" \t\r\n", p)) != std::string::npos) {
      const size_t eq = tag.find('=', p);
      if (eq == std::string::npos || eq + 1 >= tag.size()) return fail();
      const std::string key = tag.substr(p, tag.find_last_not_of(" \t\r\n", eq - 1) - p + 1);
      const size_t q = tag.find_first_of("\"'", eq);
      const size_t qe = q == std::string::npos ? q : tag.find(tag[q], q + 1);
      if (qe == std::string::npos) return fail();
      const std::string value = tag.substr(q + 1, qe - q - 1);
      if (key == "xmlns" || key.compare(0, 6, "xmlns:") == 0) {
        scope[key == "xmlns" ? "" : key.substr(6)] = value;
        e.declared.push_back(value);
      } else {
        e.attrs[key] = value;
      }
      p = qe + 1;
    }
    const size_t colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
    e.name = colon == std::string::npos ? qname : qname.substr(colon + 1);
    if (!scope.count(prefix)) return fail();
    e.ns = scope[prefix];
    if (!open.empty()) {
      e.parentName = open.back().first.name;
      e.parentNs = open.back().first.ns;
    }
    out.push_back(e);
    if (!selfClosing) open.push_back({e, scope});
  }
  return open.empty() ? out : fail();
}

const Element* find(const std::vector<Element>& all, const std::string& name, const std::string& attr = "",
                    const std::string& value = "") {
  for (const Element& e : all) {
    if (e.name == name && (attr.empty() || (e.attrs.count(attr) && e.attrs.at(attr) == value))) return &e;
  }
  return nullptr;
}

std::string fileVersion(const std::string& path) {
  const std::string w = windowsPath(path);
  DWORD ignored = 0;
  std::vector<char> data(GetFileVersionInfoSizeA(w.c_str(), &ignored));
  if (data.empty() || !GetFileVersionInfoA(w.c_str(), 0, DWORD(data.size()), data.data())) return "";
  VS_FIXEDFILEINFO* f = nullptr;
  UINT n = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&f), &n) || !f) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", f->dwFileVersionMS >> 16, f->dwFileVersionMS & 0xFFFF,
                f->dwFileVersionLS >> 16, f->dwFileVersionLS & 0xFFFF);
  return text;
}

}  // namespace

// What Windows XP's loader makes of the manifest. XP stops the program ("the
// application configuration is incorrect") at any element of the assembly
// namespace it does not know, such as trustInfo or application written there
// by later tools; XP SP2 without a hotfix may even restart at an element that
// declares one namespace twice. Elements of other namespaces XP passes over.
TEST(Shipped, ManifestIsOneWindowsXpParses) {
  // The elements XP's schema has in the assembly namespace.
  const std::set<std::string> xpAsmV1 = {
      "assembly",   "assemblyIdentity", "description",     "dependency",  "dependentAssembly",
      "file",       "comClass",         "typelib",         "windowClass", "comInterfaceExternalProxyStub",
      "noInherit",  "noInheritable",    "bindingRedirect", "progid",      "comInterfaceProxyStub"};
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.arch);
    Image image(pathOf(s));
    ASSERT_TRUE(image.loaded()) << s.env << "=" << pathOf(s);
    const std::string xml = image.resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_FALSE(xml.empty()) << "no manifest with id 1";
    EXPECT_EQ(xml.compare(0, 5, "<?xml"), 0) << "the XML declaration comes first, nothing before it";
    EXPECT_NE(xml.substr(0, xml.find("?>")).find("encoding=\"UTF-8\""), std::string::npos);

    const std::vector<Element> all = elementsOf(xml);
    ASSERT_FALSE(all.empty()) << "not well formed:\n" << xml;
    EXPECT_EQ(all[0].name, "assembly");
    EXPECT_EQ(all[0].ns, kAsmV1);
    EXPECT_EQ(all[0].attrs.count("manifestVersion") ? all[0].attrs.at("manifestVersion") : "", "1.0");
    for (const Element& e : all) {
      SCOPED_TRACE(e.name);
      if (e.ns == kAsmV1) {
        EXPECT_TRUE(xpAsmV1.count(e.name)) << "an element XP does not know";
      }
      std::set<std::string> seen;
      for (const std::string& ns : e.declared) EXPECT_TRUE(seen.insert(ns).second) << "declares " << ns << " twice";
    }

    // The common controls of version 6, and no elevation asked for, in the
    // trust namespace XP knows.
    const Element* controls = find(all, "assemblyIdentity", "name", "Microsoft.Windows.Common-Controls");
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls->parentName, "dependentAssembly");
    EXPECT_EQ(controls->attrs.at("version"), "6.0.0.0");
    EXPECT_EQ(controls->attrs.at("publicKeyToken"), "6595b64144ccf1df");
    const Element* trust = find(all, "trustInfo");
    ASSERT_TRUE(trust);
    EXPECT_EQ(trust->ns, kAsmV2);
    EXPECT_EQ(trust->parentName, "assembly");
    const Element* level = find(all, "requestedExecutionLevel");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->attrs.at("level"), "asInvoker");
  }
}

// One version, the project's, in the version resource and the manifest's
// identity of both programs.
TEST(Shipped, BothSayTheProjectsVersion) {
  const std::string version = std::string(QN_VERSION) + ".0";
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.arch);
    EXPECT_EQ(fileVersion(pathOf(s)), version);
    Image image(pathOf(s));
    const std::vector<Element> all = elementsOf(image.resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)));
    const Element* own = find(all, "assemblyIdentity", "name", "Quillane.Quillane");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parentName, "assembly");
    EXPECT_EQ(own->attrs.at("version"), version);
  }
}

// A download of at most 768 KB either way.
TEST(Shipped, EachProgramIsAtMost768KB) {
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.arch);
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(GetFileAttributesExA(windowsPath(pathOf(s)).c_str(), GetFileExInfoStandard, &d)) << pathOf(s);
    const unsigned long long size = (static_cast<unsigned long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    std::printf("%s: %llu bytes\n", s.arch, size);
    EXPECT_LE(size, 768ull * 1024);
  }
}
