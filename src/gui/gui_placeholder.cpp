// The Qt layer's library; its sources arrive file by file.
namespace zk {}
