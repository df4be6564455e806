// The component's inner library starts here; its areas add their sources from their own folders.
namespace zavrec {
const char* coreName() { return "zav-rec"; }
}  // namespace zavrec
