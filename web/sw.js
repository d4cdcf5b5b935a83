// Keeps the page's files so that the page opens and works offline once it has
// been opened. The cache is named after this build of the page, so a new
// build replaces what an old one kept.
const cacheName = 'polldeck-@PAGE_VERSION@';
const files = [
  './', 'index.html', 'app.js', 'style.css', 'polldeck.js', 'core.js', 'polldeck-core.wasm', 'mail.js',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files come from the cache; anything else, and a file not
// kept, from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
