// Placeholder translation unit until the app's own sources land here.
namespace vantle::app {}
