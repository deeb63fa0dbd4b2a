l = []
i = 0
while i < 100000:
    l.append(i)
    i = i + 1
k = 3
m = list(map(lambda x: x * k, l))
print(len(m))
