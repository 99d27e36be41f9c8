// The drawing core's library; its sources arrive file by file.
namespace zk {}
