// The page's service worker: keeps the page, the clock's module and the
// open ROM set (built into the module) for offline starts. Each version of
// the page has a cache of its own; the old ones go when it takes over. What
// the user keeps (settings, dump files) is in IndexedDB, not here.
const VERSION = new URL(self.location.href).searchParams.get('v') || 'dev';
const CACHE = 'quillomat-' + VERSION;
const FILES = ['./', 'index.html', 'style.css', 'app.js', 'clock.js', 'storage.js', 'version.js',
  'clock-worklet.js', 'worklet-scope.js', 'clock.mjs', 'clock.wasm', 'manifest.webmanifest',
  'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('quillomat-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The network first, so a new version is seen at once; the cache when offline.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true })
    .then((cached) => cached || caches.match('index.html'))));
});

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: 'window' }).then((clients) =>
    (clients.length ? clients[0].focus() : self.clients.openWindow('./'))));
});
